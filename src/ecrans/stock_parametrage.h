#pragma once
// Les réglages du stock : les types de matière et leurs formats (chaque format devient un
// article), l'éditeur d'un type ; les fournisseurs et leur formulaire.

#include "api/corps.h"
#include "api/modeles/stock.h"
#include "services.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ChampNombre;
class ChargeurEtat;
class Formulaire;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QVBoxLayout;
template<typename T>
class BoutonsChoix;

// Le résumé d'un type sur une ligne de la liste.
QString resumeType(const modeles::TypeMatiere &type);

// Une ligne de format de l'éditeur : l'id du format (aucun pour une ligne ajoutée) et
// quatre textes dont le sens suit la forme du type.
struct LigneFormat {
    std::optional<qint64> id;
    QString a;
    QString b;
    QString c;
    QString seuil;

    static LigneFormat vide(const QString &forme);
    static LigneFormat depuis(const modeles::FormatArticle &format, const QString &forme);
    Corps json(const QString &forme) const;
    QString apercu(const QString &nom, const QString &forme) const;
};

// Le texte décimal envoyé : le plus court qui se relit pareil, toujours avec un point.
QString texteDecimal(double valeur);

// L'éditeur d'un type de matière ; aucun type pour un nouveau.
class EditeurType : public QWidget
{
    Q_OBJECT

public:
    using Apres = std::function<QCoro::Task<>(std::optional<modeles::TypeMatiere>)>;

    EditeurType(Services services, std::optional<modeles::TypeMatiere> type, Apres apresEnregistrement,
                bool pleinePage, QWidget *parent = nullptr);

    const std::optional<modeles::TypeMatiere> &type() const { return _type; }
    const QString &forme() const { return _forme; }
    bool imprimable() const { return _imprimable; }
    std::optional<qint64> machine() const { return _machine; }
    const QList<LigneFormat> &formats() const { return _formats; }
    bool occupe() const { return _occupe; }

    QLineEdit *nom() const { return _nom; }
    QLineEdit *unite() const { return _unite; }
    BoutonsChoix<QString> *formes() const { return _formes; }
    QCheckBox *interrupteur() const { return _interrupteur; }
    QComboBox *listeMachines() const { return _listeMachines; }
    QPushButton *boutonEnregistrer() const { return _enregistrer; }
    QPushButton *boutonRetirer() const { return _retirer; }
    QPushButton *boutonAjouter() const { return _ajouter; }
    // Les champs de la ligne `n` (a, b, c, seuil selon la forme) et son aperçu.
    QList<ChampNombre *> champsLigne(int n) const;
    QLabel *apercuLigne(int n) const;
    QPushButton *retirerLigne(int n) const;

    // Comme un choix de l'utilisateur.
    void changerForme(const QString &forme);
    void ajouterLigne();
    void retirer(int n);
    // Le corps envoyé ; aucun quand la saisie s'arrête sur un message.
    std::optional<Corps> corps(QString *message = nullptr) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _reprendre(const std::optional<modeles::TypeMatiere> &type);
    void _construire();
    void _actualiserApercus();
    void _remplirMachines();
    static QCoro::Task<> _chargerMachines(QPointer<EditeurType> editeur);
    static QCoro::Task<> _enregistrerType(QPointer<EditeurType> editeur);
    static QCoro::Task<> _supprimerType(QPointer<EditeurType> editeur);

    Services _services;
    std::optional<modeles::TypeMatiere> _type;
    Apres _apres;
    bool _pleinePage;
    QString _forme = QStringLiteral("rouleau");
    bool _imprimable = true;
    std::optional<qint64> _machine;
    std::optional<QList<modeles::Machine>> _machines;
    bool _machinesDemandees = false;
    QList<LigneFormat> _formats;
    bool _occupe = false;

    QLineEdit *_nom = nullptr;
    QLineEdit *_unite = nullptr;
    QWidget *_blocUnite = nullptr;
    QLabel *_libelleUnite = nullptr;
    BoutonsChoix<QString> *_formes = nullptr;
    QWidget *_blocImprimable = nullptr;
    QCheckBox *_interrupteur = nullptr;
    QWidget *_blocMachine = nullptr;
    QComboBox *_listeMachines = nullptr;
    QLabel *_titreSection = nullptr;
    QLabel *_aideSection = nullptr;
    QVBoxLayout *_lignes = nullptr;
    QList<QWidget *> _cartes;
    QPushButton *_ajouter = nullptr;
    QPushButton *_enregistrer = nullptr;
    QPushButton *_retirer = nullptr;
};

// L'onglet « paramétrage des articles » : la liste des types, et l'éditeur à côté à partir
// de 860 de large ; en dessous, l'éditeur s'ouvre en page.
class ParametrageStock : public QWidget
{
    Q_OBJECT

public:
    static constexpr int seuilLarge = 860;

    ParametrageStock(Services services, std::function<QCoro::Task<>()> rechargerArticles, QWidget *parent = nullptr);

    ChargeurEtat *chargeur() const { return _chargeur; }
    std::optional<qint64> selection() const { return _selection; }
    EditeurType *editeur() const { return _editeur; }
    // Les lignes de la liste des types, dans l'ordre, puis « Nouveau type ».
    QList<QWidget *> lignesTypes() const;
    QPushButton *boutonNouveau() const;
    // Comme un choix dans la liste (−1 : nouveau type).
    void choisir(qint64 id);
    QCoro::Task<> enregistre(std::optional<modeles::TypeMatiere> type);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_construire(QWidget *parent, const QList<modeles::TypeMatiere> &types);
    void _disposer();
    static QCoro::Task<> _ouvrirPage(QPointer<ParametrageStock> parametrage, qint64 id);

    Services _services;
    std::function<QCoro::Task<>()> _rechargerArticles;
    ChargeurEtat *_chargeur = nullptr;
    QList<modeles::TypeMatiere> _types;
    std::optional<qint64> _selection;
    std::optional<bool> _large;
    QPointer<QWidget> _vue;
    QWidget *_colonneListe = nullptr;
    QWidget *_placeEditeur = nullptr;
    QPointer<EditeurType> _editeur;
    std::optional<qint64> _idEditeur;
};

// L'onglet « fournisseurs » : la liste et l'ajout.
class ListeFournisseurs : public QWidget
{
    Q_OBJECT

public:
    explicit ListeFournisseurs(Services services, QWidget *parent = nullptr);

    ChargeurEtat *chargeur() const { return _chargeur; }
    QList<QWidget *> entrees() const;
    QPushButton *boutonAjouter() const;
    QLabel *compte() const;
    QCoro::Task<> ouvrir(std::optional<modeles::Fournisseur> fournisseur);

private:
    QWidget *_construire(QWidget *parent, const QList<modeles::Fournisseur> &fournisseurs);

    Services _services;
    ChargeurEtat *_chargeur = nullptr;
    QPointer<QWidget> _vue;
};

// Le formulaire d'un fournisseur ; se ferme avec vrai après un enregistrement.
class FormulaireFournisseur : public QWidget
{
    Q_OBJECT

public:
    FormulaireFournisseur(Services services, std::optional<modeles::Fournisseur> fournisseur,
                          QWidget *parent = nullptr);

    bool occupe() const { return _occupe; }
    Formulaire *formulaire() const { return _formulaire; }
    QLineEdit *nom() const { return _nom; }
    QLineEdit *contact() const { return _contact; }
    QLineEdit *telephone() const { return _telephone; }
    QLineEdit *email() const { return _email; }
    QTextEdit *notes() const { return _notes; }

private:
    static QCoro::Task<> _enregistrer(QPointer<FormulaireFournisseur> formulaire);

    Services _services;
    std::optional<modeles::Fournisseur> _fournisseur;
    bool _occupe = false;
    Formulaire *_formulaire = nullptr;
    QLineEdit *_nom = nullptr;
    QLineEdit *_contact = nullptr;
    QLineEdit *_telephone = nullptr;
    QLineEdit *_email = nullptr;
    QTextEdit *_notes = nullptr;
};
