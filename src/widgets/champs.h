#pragma once
// La décoration des champs de saisie, les libellés obligatoires et les champs partagés :
// date, choix en puces et nombre.

#include <QDateTime>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class DispositionFlux;

// Un libellé suivi d'une étoile rouge ; lu « libellé, obligatoire ».
class LibelleObligatoire : public QLabel
{
    Q_OBJECT

public:
    explicit LibelleObligatoire(const QString &libelle, QWidget *parent = nullptr);

    static QString texteRiche(const QString &libelle);
};

// La ligne « * champ obligatoire », en petit.
class LegendeObligatoire : public QLabel
{
    Q_OBJECT

public:
    explicit LegendeObligatoire(QWidget *parent = nullptr);
};

// Les options de la décoration d'un champ.
struct Decoration {
    std::optional<QString> aide = {};    // ligne d'aide sous le champ
    bool alignerEnHaut = false;          // libellé en haut, pour les champs de plusieurs lignes
    std::optional<QString> exemple = {}; // indication montrée dans le champ vide
    bool obligatoire = false;            // libellé en LibelleObligatoire
    std::optional<QString> suffixe = {}; // texte après la valeur
};

// Un éditeur dans son cadre : le libellé, posé dans le champ au repos et remonté au-dessus
// du texte quand le champ a le focus ou n'est pas vide ; le suffixe, un élément de fin
// facultatif (bouton, icône) et la ligne d'aide dessous.
class ChampDecore : public QWidget
{
    Q_OBJECT

public:
    ChampDecore(QWidget *editeur, const QString &libelle, const Decoration &decoration,
                QWidget *parent = nullptr);

    QWidget *editeur() const { return _editeur; }
    QLabel *libelle() const { return _libelle; }
    QLabel *aide() const { return _aide; }
    QLabel *suffixe() const { return _suffixe; }
    // Le libellé est au-dessus du texte.
    bool flottant() const { return _flottant; }

    // Pose l'élément de fin (il devient enfant du cadre) ; aucun retire l'actuel.
    void definirFin(QWidget *fin);
    QWidget *fin() const { return _fin; }
    // Change l'exemple montré dans le champ vide, quand il dépend d'un autre choix du formulaire.
    void definirExemple(std::optional<QString> exemple);

protected:
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    void _actualiser();
    void _placerLibelle(bool flottant);
    bool _vide() const;

    QWidget *_editeur;
    QFrame *_cadre;
    QGridLayout *_grille;
    QLabel *_libelle;
    QLabel *_suffixe = nullptr;
    QLabel *_aide = nullptr;
    QPointer<QWidget> _fin;
    std::optional<QString> _exemple;
    bool _alignerEnHaut;
    bool _flottant = false;
};

// La décoration standard d'un champ : rend l'éditeur dans son cadre décoré.
ChampDecore *decorationChamp(QWidget *editeur, const QString &libelle, const Decoration &decoration = {});

// Le premier champ où l'on peut écrire sous `racine`, dans l'ordre de tabulation : ligne,
// zone de texte ou champ à molette, visible, actif et modifiable ; aucun sinon.
QWidget *premierChamp(QWidget *racine);
// Juste après l'affichage, donne le focus au premier champ de `racine`, pour que la saisie
// commence sans clic ; rien quand un champ de `racine` l'a déjà (un champ posé avec le
// focus automatique, une saisie commencée).
void focaliserPremierChamp(QWidget *racine);

// Un champ de date (et d'heure) en lecture seule : un clic ouvre le calendrier, puis
// l'horloge ; une croix « Effacer » le vide. Le champ montre la valeur choisie puis la
// passe à l'action de changement.
class ChampDate : public QWidget
{
    Q_OBJECT

public:
    struct Parametres {
        QString libelle = {};
        std::optional<QDateTime> valeur = {};
        std::function<void(std::optional<QDateTime>)> changement = {};
        bool avecHeure = false;
        bool actif = true;
        bool obligatoire = false;
    };

    explicit ChampDate(Parametres parametres, QWidget *parent = nullptr);

    // L'écran redonne la valeur qu'il a retenue.
    void definirValeur(std::optional<QDateTime> valeur);
    std::optional<QDateTime> valeur() const { return _p.valeur; }
    void definirActif(bool actif);

    QString texte() const;
    ChampDecore *decoration() const { return _decoration; }
    // La croix d'effacement, présente seulement avec une valeur dans un champ actif.
    QToolButton *boutonEffacer() const;

    // Le premier et le dernier jour offerts par le calendrier, pour l'année donnée.
    static QDate premierJour(const QDate &aujourdhui = QDate::currentDate());
    static QDate dernierJour(const QDate &aujourdhui = QDate::currentDate());

    // Ouvre le calendrier (puis l'horloge) ; sans effet sur un champ inactif.
    QCoro::Task<> ouvrir();

protected:
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    void _actualiser();
    static QCoro::Task<> _ouvrirDepuis(QPointer<ChampDate> champ);

    Parametres _p;
    QLineEdit *_ligne;
    ChampDecore *_decoration;
    bool _ouvert = false;
};

// Les boutons de choix sans leur type : des puces qui passent à la ligne, 8 d'écart.
class BoutonsChoixBase : public QWidget
{
    Q_OBJECT

public:
    QList<QPushButton *> puces() const { return _puces; }
    bool actif() const { return _actif; }

protected:
    explicit BoutonsChoixBase(QWidget *parent);

    void _poserPuces(const QStringList &libelles);
    void _marquer(const QList<bool> &choisies, bool actif);
    virtual void _choisir(qsizetype index) = 0;

private:
    DispositionFlux *_disposition;
    QList<QPushButton *> _puces;
    QList<bool> _choisies;
    bool _actif = true;
};

// Une puce par choix ; l'écran décide ce que choisir veut dire (une valeur ou plusieurs)
// et redonne les valeurs choisies.
template<typename T>
class BoutonsChoix : public BoutonsChoixBase
{
public:
    BoutonsChoix(QList<std::pair<T, QString>> choix, QList<T> choisis,
                 std::function<void(const T &)> choisir, bool actif = true,
                 QWidget *parent = nullptr)
        : BoutonsChoixBase(parent), _choix(std::move(choix)), _choisis(std::move(choisis)),
          _rappel(std::move(choisir)), _actifChoix(actif)
    {
        QStringList libelles;
        for (const auto &[valeur, libelle] : _choix)
            libelles.append(libelle);
        _poserPuces(libelles);
        _remarquer();
    }

    void definirChoisis(QList<T> choisis)
    {
        _choisis = std::move(choisis);
        _remarquer();
    }
    void definirActif(bool actif)
    {
        _actifChoix = actif;
        _remarquer();
    }
    const QList<T> &choisis() const { return _choisis; }

protected:
    void _choisir(qsizetype index) override
    {
        if (_rappel && index >= 0 && index < _choix.size())
            _rappel(_choix.at(index).first);
    }

private:
    void _remarquer()
    {
        QList<bool> choisies;
        for (const auto &[valeur, libelle] : _choix)
            choisies.append(_choisis.contains(valeur));
        _marquer(choisies, _actifChoix);
    }

    QList<std::pair<T, QString>> _choix;
    QList<T> _choisis;
    std::function<void(const T &)> _rappel;
    bool _actifChoix;
};

// Un champ de nombre sur une ligne, lu avec Format::lire et rempli avec Format::saisie ;
// il ne filtre rien de ce qui est tapé.
class ChampNombre : public QWidget
{
    Q_OBJECT

public:
    struct Parametres {
        QString libelle = {};
        std::optional<QString> suffixe = {};
        bool entier = false;
        bool focusAuto = false;
        std::function<void(const QString &)> changement = {};
        bool actif = true;
        bool obligatoire = false;
        std::optional<QString> aide = {};
    };

    explicit ChampNombre(Parametres parametres, QWidget *parent = nullptr);

    QLineEdit *ligne() const { return _ligne; }
    ChampDecore *decoration() const { return _decoration; }

    QString texte() const;
    void definirTexte(const QString &texte);
    // Le nombre tapé ; aucun quand le champ est vide ou illisible.
    std::optional<double> valeur() const;
    void definirValeur(std::optional<double> valeur);
    void definirActif(bool actif);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *_ligne;
    ChampDecore *_decoration;
    bool _focusAuto;
    bool _focusDonne = false;
};
