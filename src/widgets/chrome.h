#pragma once
// L'habillage des pages et les petits indicateurs partagés par les écrans : l'en-tête bleu
// des volets de l'accueil et ses onglets, la barre des pages de détail, la cloche, la bande
// de contenu, le cadre de l'étape qui attend l'utilisateur, puces, étiquettes, barre des
// étapes, jauge, compteur d'exemplaires et ligne libellé / valeur.

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// Le logo de l'application à une largeur donnée, pour une densité d'écran.
QPixmap logoOrvane(int largeur, qreal densite = 1.0);
// Le logo recadré pour remplir un carré.
QPixmap logoCarre(int cote, qreal densite = 1.0);

// La police des titres de section : petite, mi-grasse, espacée.
QFont policeTitreSection();
// La police Jost à une taille en pixels logiques qui peut être fractionnaire (12,5).
QFont policePixels(qreal pixels, QFont::Weight graisse = QFont::Normal);

// Une petite roue de progression qui tourne tant qu'elle est visible.
class Anneau : public QWidget
{
    Q_OBJECT

public:
    Anneau(const QColor &couleur, int diametre, qreal trait, QWidget *parent = nullptr);

protected:
    // L'écart entre le bord et le milieu du trait ; par défaut, le trait touche le bord.
    void definirMarge(qreal marge) { _marge = marge; }
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor _couleur;
    qreal _trait;
    qreal _marge;
    int _angle = 0;
    int _minuterie = 0;
    void timerEvent(QTimerEvent *event) override;
};

// Une alerte : le message en rouge sur le fond rouge clair, 12 d'espace intérieur. Le
// message revient à la ligne entre les mots, jamais au trait d'union d'un mot composé
// (« Reconnectez-vous. » reste entier).
class Alerte : public QLabel
{
    Q_OBJECT

public:
    explicit Alerte(const QString &texte = {}, QWidget *parent = nullptr);

    // Les lignes du message à la largeur donnée (marges comprises), dans l'ordre.
    QStringList lignes(int largeur) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // La hauteur du texte disposé dans la largeur intérieure donnée.
    int _hauteurTexte(int largeurTexte) const;
};

// Un libellé sur une ligne, coupé d'une ellipse quand la place manque.
class LibelleElide : public QWidget
{
    Q_OBJECT

public:
    explicit LibelleElide(const QString &texte, QWidget *parent = nullptr);

    QString texte() const { return _texte; }
    void definirTexte(const QString &texte);
    void definirCouleur(const QColor &couleur);
    // Le texte tel qu'il est dessiné à la largeur actuelle.
    QString texteAffiche() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _texte;
    QColor _couleur;
};

// ---------------------------------------------------------------------------
// Habillage des pages

// Un onglet de l'en-tête bleu : un cadre blanc ; plein de blanc quand il est actif.
class OngletEnTete : public QAbstractButton
{
    Q_OBJECT

public:
    OngletEnTete(const QString &libelle, bool actif, std::function<void()> action,
                 QWidget *parent = nullptr);

    bool actif() const { return isChecked(); }
    void definirActif(bool actif) { setChecked(actif); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Le clic lance l'action sans changer l'état : l'écran dit quel onglet est actif.
    void nextCheckState() override {}
};

// La bande bleue en tête des volets de l'accueil : le logo (en disposition étroite
// seulement), le titre, les actions à sa droite, puis chaque vue du dessous sur sa ligne.
class EnTeteBleu : public QWidget
{
    Q_OBJECT

public:
    EnTeteBleu(const QString &titre, QList<QWidget *> actions = {}, QList<QWidget *> dessous = {},
               QWidget *parent = nullptr);

    LibelleElide *titre() const { return _titre; }
    QLabel *logo() const { return _logo; }
    // Les actions sont sur leur propre ligne, sous le titre, faute de place à côté de lui.
    bool actionsDessous() const { return _actionsDessous; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void _suivreBureau(bool bureau);
    void _placerActions();

    LibelleElide *_titre;
    QLabel *_logo;
    QHBoxLayout *_ligne;
    QHBoxLayout *_ligneActions;
    QList<QPointer<QWidget>> _actions;
    bool _actionsDessous = false;
    bool _suivi = false;
};

// La barre d'une page de détail, 60 de haut : retour, titre, sous-titre à droite, actions.
class BarreDetail : public QFrame
{
    Q_OBJECT

public:
    BarreDetail(const QString &titre, std::optional<QString> sousTitre = std::nullopt,
                QList<QWidget *> actions = {}, QWidget *parent = nullptr);

    QLabel *titre() const { return _titre; }
    QLabel *sousTitre() const { return _sousTitre; }
    QAbstractButton *retour() const { return _retour; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAbstractButton *_retour;
    QLabel *_titre;
    QLabel *_sousTitre = nullptr;
};

// La cloche des notifications : 44 sur 44, une pastille blanche du nombre de non lues.
class Cloche : public QAbstractButton
{
    Q_OBJECT

public:
    Cloche(qint64 nombre, std::function<void()> action, QWidget *parent = nullptr);

    qint64 nombre() const { return _nombre; }
    void definirNombre(qint64 nombre);
    // Le texte de la pastille ; vide sans non lues.
    QString textePastille() const;

    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 _nombre = 0;
};

// Une bande blanche de toute la largeur, un trait dessus et dessous : un titre de section
// (avec son bouton d'action à droite) puis les enfants, étirés à la largeur.
class Section : public QWidget
{
    Q_OBJECT

public:
    Section(std::optional<QString> titre, QList<QWidget *> enfants, int espacement = 10,
            QPushButton *action = nullptr, QWidget *parent = nullptr);

    QLabel *titre() const { return _titre; }
    QVBoxLayout *colonne() const { return _colonne; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_titre = nullptr;
    QVBoxLayout *_colonne;
};

// Le cadre de l'étape qui attend l'utilisateur : une boîte blanche bordée de sa couleur,
// à 16 des bords, son titre dans la même couleur puis les enfants, 10 d'écart.
class CadreAction : public QWidget
{
    Q_OBJECT

public:
    CadreAction(std::optional<QString> titre, QList<QWidget *> enfants, const QColor &couleur,
                QWidget *parent = nullptr);

    QLabel *titre() const { return _titre; }
    QColor couleur() const { return _couleur; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_titre = nullptr;
    QColor _couleur;
};

// ---------------------------------------------------------------------------
// Indicateurs

// Un petit texte sur un fond, dessiné d'un bloc (puces et étiquettes).
class Marque : public QWidget
{
    Q_OBJECT

public:
    QString texte() const { return _texte; }
    QColor couleurTexte() const { return _texteCouleur; }
    QColor couleurFond() const { return _fond; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    Marque(const QString &texte, const QFont &police, const QColor &texteCouleur, const QColor &fond,
           QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

private:
    QString _texte;
    QColor _texteCouleur;
    QColor _fond;
};

// Une puce : le texte en couleur primaire, petit, sur le fond clair.
class Pastille : public Marque
{
    Q_OBJECT

public:
    explicit Pastille(const QString &texte, QWidget *parent = nullptr);
};

enum class TonEtiquette { danger, alerte, succes, plein };

// « TonEtiquette.danger »…
QString texteTon(TonEtiquette ton);
// L'encre et le fond d'une étiquette de ce ton.
std::pair<QColor, QColor> couleursTon(TonEtiquette ton);

// Une étiquette : le texte mi-gras, 12,5, aux couleurs de son ton.
class Etiquette : public Marque
{
    Q_OBJECT

public:
    Etiquette(const QString &texte, TonEtiquette ton, QWidget *parent = nullptr);

    TonEtiquette ton() const { return _ton; }

private:
    TonEtiquette _ton;
};

// Les 13 étapes d'un travail en 13 segments égaux, 6 de haut et 3 d'écart.
class BarreEtapes : public QWidget
{
    Q_OBJECT

public:
    static constexpr int segments = 13;

    BarreEtapes(std::optional<int> etape, bool etapeEnCours, int total = segments,
                QWidget *parent = nullptr);

    // La couleur de chaque segment, du premier au treizième.
    QList<QColor> couleursSegments() const;
    static QString annonce(std::optional<int> etape, int total);

    QSize sizeHint() const override { return {200, 6}; }
    QSize minimumSizeHint() const override { return {segments * 4, 6}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _etape;
    bool _enCours;
};

// Une jauge : la part de sa largeur, depuis la gauche, dans sa couleur, sur le fond clair.
class Jauge : public QWidget
{
    Q_OBJECT

public:
    Jauge(double fraction, int hauteur, const QColor &couleur, QWidget *parent = nullptr);

    // La fraction gardée entre 0 et 1.
    double fraction() const { return _fraction; }
    void definirFraction(double fraction);

    QSize sizeHint() const override { return {120, _hauteur}; }
    QSize minimumSizeHint() const override { return {0, _hauteur}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _fraction;
    int _hauteur;
    QColor _couleur;
};

// Le compteur d'exemplaires imprimés : « − », la valeur sur le total, « + ».
// Il montre ce qu'on lui donne : l'écran applique la nouvelle valeur et le redonne.
class Compteur : public QWidget
{
    Q_OBJECT

public:
    Compteur(int valeur, int total, std::function<void(int)> changement, bool actif = true,
             QWidget *parent = nullptr);

    void definir(int valeur, int total, bool actif);
    int valeur() const { return _valeur; }
    int total() const { return _total; }

    QPushButton *moins() const { return _moins; }
    QPushButton *plus() const { return _plus; }
    QLabel *zoneValeur() const { return _zone; }

private:
    void _actualiser();

    int _valeur;
    int _total;
    bool _actif;
    std::function<void(int)> _changement;
    QPushButton *_moins;
    QPushButton *_plus;
    QLabel *_zone;
};

// Une ligne libellé (une part de la largeur, en gris) et valeur (deux parts, à droite).
class LigneValeur : public QWidget
{
    Q_OBJECT

public:
    LigneValeur(const QString &libelle, const QString &valeur, bool emphase = false,
                QWidget *parent = nullptr);

    QLabel *libelle() const { return _libelle; }
    QLabel *valeur() const { return _valeur; }

private:
    QLabel *_libelle;
    QLabel *_valeur;
};

// Pose la couleur du texte (et du fond) d'une vue : la feuille de style commune donne
// à toutes les vues la couleur du texte foncé.
// Un libellé de texte brut en Jost de cette taille et de cette graisse, teinté quand une
// couleur est donnée ; il passe à la ligne entre les mots, sauf `aLaLigne` faux.
QLabel *texteSimple(const QString &contenu, int taille = 15, QFont::Weight graisse = QFont::Normal,
                    std::optional<QColor> couleur = std::nullopt, bool aLaLigne = true);

void teinter(QWidget *vue, const QColor &texte, std::optional<QColor> fond = std::nullopt);
