#pragma once
// La disposition de bureau : l'indicateur ModeBureau que le cadre pose autour de tout ce
// qu'il contient, la largeur laissée aux pages, la route PageOrvane de chaque écran poussé
// et la colonne de lecture où elle pose ses pages.

#include <QPointer>
#include <QWidget>

#include <functional>

// Largeur de la barre latérale du bureau et largeur maximale de la colonne de lecture.
inline constexpr int largeurBarreLaterale = 232;
inline constexpr int largeurColonneLecture = 1040;

// L'état du cadre de bureau, vu par tout ce qu'il contient : vrai quand la disposition de
// bureau est active. Le cadre en dérive (ou en place un autour de son contenu) et change
// l'indicateur ; les vues le lisent par le cadre le plus proche et suivent son signal.
class ModeBureau : public QWidget
{
    Q_OBJECT

public:
    explicit ModeBureau(QWidget *parent = nullptr);

    bool actif() const { return _actif; }
    // N'émet `change` que si l'indicateur change.
    void definirActif(bool actif);

    // Le cadre le plus proche autour de `contexte`, en remontant les parents ; aucun sinon.
    static ModeBureau *le(const QWidget *contexte);
    // L'indicateur du cadre le plus proche ; faux sans cadre.
    static bool de(const QWidget *contexte);
    // Appelle `rappel` à chaque changement de l'indicateur du cadre le plus proche, tant
    // que `vue` existe ; rend la valeur présente.
    static bool suivre(QWidget *vue, std::function<void(bool)> rappel);

Q_SIGNALS:
    void change(bool actif);

private:
    bool _actif = false;
};

// La fenêtre de l'application qui porte `contexte`, au-delà des dialogues ouverts par-dessus.
QWidget *fenetreDe(const QWidget *contexte);

// La largeur laissée aux pages : celle de la fenêtre, moins la barre latérale au bureau.
int largeurPages(const QWidget *contexte);

// La marge qui centre `contenu` dans `largeur`, jamais moins que `minimum`.
int margeLaterale(int largeur, int contenu, int minimum = 16);

// La route de chaque page que l'application pousse : le constructeur de la page (appelé
// une fois la page en place, avec son parent) et son mode plein écran.
struct PageOrvane {
    std::function<QWidget *(QWidget *parent)> constructeur = {};
    bool pleinEcran = false;
};

// La colonne de lecture : la page centrée, au plus 1040 de large, sur le fond de page,
// avec un trait sur chacun de ses bords.
class ColonneLecture : public QWidget
{
    Q_OBJECT

public:
    explicit ColonneLecture(QWidget *page, QWidget *parent = nullptr);

    QWidget *page() const { return _page; }
    // Rend la page à son appelant, qui en devient le parent ; la colonne est vide ensuite.
    QWidget *retirerPage(QWidget *nouveauParent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placer();

    QPointer<QWidget> _page;
    QWidget *_regleGauche;
    QWidget *_regleDroite;
};

// La vue d'une PageOrvane poussée : sa page, posée dans la colonne de lecture quand le
// bureau est actif et la page n'est pas plein écran, seule sinon ; reprise à chaque
// changement de disposition.
class VuePage : public QWidget
{
    Q_OBJECT

public:
    // Construit la page ; `parent` doit déjà être à sa place pour que la page lise le cadre.
    VuePage(const PageOrvane &route, QWidget *parent);

    QWidget *contenu() const { return _contenu; }
    bool pleinEcran() const { return _pleinEcran; }
    // La colonne qui porte la page ; aucune quand la page est seule.
    ColonneLecture *colonne() const { return _colonne; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _appliquer(bool bureau);

    bool _pleinEcran;
    QPointer<QWidget> _contenu;
    QPointer<ColonneLecture> _colonne;
};
