/*
 * Declares the widgets of a print screen and the data they exchange: a header, cards for elements
 * to print or already printed, and a sheet that changes an element's material. Cards receive
 * values through their constructor or maj and hold callbacks for the user's actions. The sheet
 * loads stock and machines, passes them through optionsMatiere and shows one ChoixLaize per
 * OptionMatiere when there is another material to offer. A touched row reports to the sheet, which
 * rebuilds its list; validation sends the choice through Orvane and closes the sheet with the
 * updated travail.
 */
#pragma once
// Les vues de l'écran d'impression : l'en-tête, le champ au demi, les cartes des éléments et
// le changement de matière avec ses candidats.

#include "api/modeles/stock.h"
#include "api/modeles/travail.h"
#include "ecrans/impression.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class Compteur;
class Formulaire;
class Jauge;
class Orvane;
class Pastille;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TempsImpressionEstime;

namespace impression {

// Un envoi de compte : fini quand le serveur a répondu, réussi ou non.
class EnvoiCompte : public QObject
{
    Q_OBJECT

public:
    // Two flags make three states: waiting (both false), succeeded (both true) and failed (fini
    // true, reussi false). reussi means nothing until fini is true.
    bool fini = false;
    bool reussi = false;
    void terminer(bool succes)
    {
        // Both flags are set before the signal, which carries no result, so a directly connected
        // slot reads the final values from the object.
        fini = true;
        reussi = succes;
        Q_EMIT termine();
    }

Q_SIGNALS:
    void termine();
};

// Les détails d'une carte, morceaux joints par « · ».
QString detailAImprimer(const modeles::ElementTravail &element, const std::optional<QString> &pointDeVente);
QString detailImprime(const modeles::ElementTravail &element, const std::optional<QString> &pointDeVente);

// L'en-tête : urgence et livraison, titre, avancement, jauge et temps estimé.
class EnTeteImpression : public QWidget
{
    Q_OBJECT

public:
    explicit EnTeteImpression(QWidget *parent = nullptr);
    void maj(const modeles::Travail &travail);

    QLabel *livraison() const { return _livraison; }
    QLabel *titre() const { return _titre; }
    QLabel *avancement() const { return _avancement; }
    Jauge *jauge() const { return _jauge; }
    QWidget *urgent() const { return _urgent; }

private:
    QWidget *_urgent;
    QLabel *_livraison;
    QLabel *_titre;
    QLabel *_avancement;
    Jauge *_jauge;
    // Unlike the plain pointers beside it, a QPointer turns null when its widget is destroyed, so
    // test it before use.
    QPointer<TempsImpressionEstime> _temps;
    QVBoxLayout *_colonne;
};

// Un champ réel qui avance par demi : « − », le texte, « + ».
class Pas : public QWidget
{
    Q_OBJECT

public:
    Pas(const QString &libelle, std::optional<QString> indice, double valeur, std::function<void(double)> changement,
        bool actif, QWidget *parent = nullptr);

    // Takes no callback: the one given to the constructor stays in use.
    void definir(const QString &libelle, std::optional<QString> indice, double valeur, bool actif);
    double valeur() const { return _valeur; }
    // Le pas arrondi au dixième, jamais sous 0.
    static double pas(double valeur, double ecart);

    QLabel *libelle() const { return _libelle; }
    QLineEdit *champ() const { return _champ; }
    QPushButton *moins() const { return _moins; }
    QPushButton *plus() const { return _plus; }

private:
    void _actualiser();

    double _valeur;
    bool _actif;
    std::function<void(double)> _changement;
    QLabel *_libelle;
    QLineEdit *_champ;
    QPushButton *_moins;
    QPushButton *_plus;
};

// Ce qu'une carte à imprimer reçoit de l'écran.
struct EntreesAImprimer {
    modeles::ElementTravail element;
    int numero = 0;
    std::optional<QString> pointDeVente;
    bool premiere = false;
    bool actif = false;
    int compte = 0;
    double consommation = 0;
    double gache = 0;
    bool changementOffert = false;
};

// La carte d'un élément à imprimer, ou à recevoir du sous-traitant.
class ElementAImprimer : public QWidget
{
    Q_OBJECT

public:
    // Given at construction, and maj takes no new ones, so the functions must not rely on captured
    // values that go stale when the card is updated. Calling an empty std::function throws.
    struct Rappels {
        std::function<void(int)> compte;
        std::function<void(double)> consommation;
        std::function<void(double)> gache;
        std::function<void()> marquer;
        std::function<void()> changerMatiere;
    };

    ElementAImprimer(EntreesAImprimer entrees, Rappels rappels, QWidget *parent = nullptr);
    void maj(EntreesAImprimer entrees);

    qint64 element() const { return _entrees.element.id; }
    bool premiere() const { return _entrees.premiere; }
    QLabel *entete() const { return _entete; }
    QLabel *titre() const { return _titre; }
    QLabel *detail() const { return _detail; }
    Compteur *compteur() const { return _compteur; }
    // The trailing underscore is needed because case is a C++ keyword.
    QCheckBox *case_() const { return _case; }
    Pas *consommation() const { return _consommation; }
    Pas *gache() const { return _gache; }
    QLabel *projection() const { return _projection; }
    QPushButton *principal() const { return _principal; }
    QPushButton *boutonMatiere() const { return _matiere; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _construire();

    EntreesAImprimer _entrees;
    Rappels _rappels;
    bool _recue = false;
    // The parts start null, so an accessor can return null for a part that has not been created.
    QLabel *_entete = nullptr;
    QLabel *_titre = nullptr;
    QLabel *_detail = nullptr;
    QLabel *_fichier = nullptr;
    QWidget *_ligneMachine = nullptr;
    Pastille *_machine = nullptr;
    QPushButton *_matiere = nullptr;
    Compteur *_compteur = nullptr;
    QLabel *_libelleCompteur = nullptr;
    QCheckBox *_case = nullptr;
    Pas *_consommation = nullptr;
    Pas *_gache = nullptr;
    QLabel *_projection = nullptr;
    QPushButton *_principal = nullptr;
};

// La carte d'un élément imprimé ou reçu.
class ElementImprime : public QWidget
{
    Q_OBJECT

public:
    ElementImprime(const modeles::ElementTravail &element, int numero, std::optional<QString> pointDeVente,
                   std::function<void()> annuler, QWidget *parent = nullptr);
    void maj(const modeles::ElementTravail &element, int numero, std::optional<QString> pointDeVente, bool annulable);

    QLabel *titre() const { return _titre; }
    QLabel *detail() const { return _detail; }
    QToolButton *options() const { return _options; }
    QString texteAnnuler() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    modeles::ElementTravail _element;
    std::function<void()> _annuler;
    QLabel *_titre;
    QWidget *_etiquetteHote;
    QLabel *_detail;
    QToolButton *_options;
};

// ---------------------------------------------------------------------------
// Changement de matière

struct OptionMatiere {
    modeles::ArticleStock article;
    // Shown in ml; when it is empty the row leaves out the need and gives no stock warning.
    std::optional<double> besoin;
    // Test this field, not machine, to know whether a width is refused. An unprinted element has
    // neither machine nor reason; an imposed machine that is too narrow leaves both set; when no
    // machine fits there is a reason alone.
    std::optional<QString> impossible;
    std::optional<modeles::Machine> machine;
};

// Les candidats d'un élément, dans l'ordre où la feuille les montre.
QList<OptionMatiere> optionsMatiere(const modeles::ElementTravail &element, const QList<modeles::ArticleStock> &articles,
                                    const QList<modeles::Machine> &machines);
// Les éléments non imprimés du travail qui sont sur la même matière que l'élément.
int autresElements(const modeles::ElementTravail &element, const modeles::Travail &travail);

// Une ligne de la liste des candidats.
class ChoixLaize : public QWidget
{
    Q_OBJECT

public:
    // The three flags come from the sheet and stay fixed for the life of the row: a new choice
    // replaces the rows instead of updating them.
    ChoixLaize(const OptionMatiere &option, bool actuelle, bool autreMachine, bool choisie,
               std::function<void()> choisir, QWidget *parent = nullptr);

    bool choisissable() const { return _choisissable; }
    bool choisie() const { return _choisie; }
    qint64 article() const { return _article; }
    QLabel *ligne() const { return _ligne; }
    QLabel *impossible() const { return _impossible; }
    QStringList etiquettes() const { return _etiquettes; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 _article;
    bool _choisissable;
    bool _choisie;
    std::function<void()> _choisir;
    QLabel *_ligne;
    QLabel *_impossible = nullptr;
    QStringList _etiquettes;
};

// La feuille « changer de matière » ; se ferme avec le travail à jour (un QVariant de Travail).
class FormulaireMatiere : public QWidget
{
    Q_OBJECT

public:
    // element and travail are kept as the sheet's own values, while orvane is held by reference
    // and must outlive the sheet.
    FormulaireMatiere(modeles::ElementTravail element, modeles::Travail travail, Orvane &orvane,
                      QWidget *parent = nullptr);

    std::optional<qint64> choix() const { return _choix; }
    bool autres() const { return _autres; }
    bool occupe() const { return _occupe; }
    const std::optional<QList<OptionMatiere>> &options() const { return _options; }
    QList<ChoixLaize *> lignes() const;
    // Null while loading, after a load error or when no other unprinted element shares the
    // material. Each refresh makes a new box, so do not keep the pointer.
    QCheckBox *caseAutres() const { return _caseAutres; }
    QPushButton *principal() const;

private:
    QCoro::Task<> _charger();
    QCoro::Task<> _valider();
    void _afficher();

    modeles::ElementTravail _element;
    modeles::Travail _travail;
    Orvane &_orvane;
    // Empty means not loaded; an empty list inside means loaded without candidates. Together with
    // _erreur it decides what _afficher shows: error, loading or list.
    std::optional<QList<OptionMatiere>> _options;
    std::exception_ptr _erreur;
    // An article id, empty until a row is chosen. It is kept here because the rows are rebuilt
    // after each choice.
    std::optional<qint64> _choix;
    bool _autres = false;
    // True from the sending until a failure; it stays true after a success, when the sheet closes.
    bool _occupe = false;
    ::Formulaire *_formulaire;
    QWidget *_liste;
    QVBoxLayout *_colonne;
    QCheckBox *_caseAutres = nullptr;
};

} // namespace impression

