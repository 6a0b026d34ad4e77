#pragma once
// Les images des fichiers du serveur, lues avec le jeton de l'utilisateur : la vue
// ImageProtegee, le cache de l'application (40 fichiers au plus) et la page d'une photo.

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class Orvane;
class Anneau;

class ImageProtegee : public QWidget
{
    Q_OBJECT

public:
    enum class Ajustement { couvrir, contenir };
    enum class Etat { attente, echec, image };

    ImageProtegee(Orvane &orvane, QString chemin, Ajustement ajustement = Ajustement::couvrir,
                  std::optional<QString> libelle = std::nullopt, QWidget *parent = nullptr);

    // Met les octets d'un fichier dans le cache, sous son lien ; au-delà de 40 fichiers,
    // le plus anciennement entré sort. Un lien déjà présent garde sa place.
    static void memoriser(const QString &chemin, const QByteArray &octets);
    // Les octets en cache pour ce lien ; la lecture ne change pas l'ordre.
    static std::optional<QByteArray> enCache(const QString &chemin);
    // Les liens du cache, du plus ancien au plus récent.
    static QStringList liensEnCache();
    static constexpr int tailleCache = 40;
    static constexpr int largeurMaxDecodage = 1200;

    QString chemin() const { return _chemin; }
    // Un autre lien : l'image montrée reste jusqu'à l'arrivée de la nouvelle.
    void definirChemin(const QString &chemin);

    Etat etat() const;
    // L'image décodée, au plus 1200 pixels de large ; nulle sans image.
    QImage image() const { return _image; }
    Ajustement ajustement() const { return _ajustement; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _charger();
    void _actualiser();
    void _montrer(const QByteArray &octets);
    static QCoro::Task<> _lire(QPointer<ImageProtegee> vue, Orvane &orvane, QString chemin);

    Orvane &_orvane;
    QString _chemin;
    Ajustement _ajustement;
    QImage _image;
    bool _echec = false;
    bool _montree = false;
    Anneau *_roue;
};

// Une zone qui agrandit son contenu (molette ou pincement) jusqu'à 5 fois.
class ZoneZoom : public QScrollArea
{
    Q_OBJECT

public:
    explicit ZoneZoom(QWidget *contenu, QWidget *parent = nullptr);

    static constexpr double zoomMax = 5.0;
    double facteur() const { return _facteur; }
    // Gardé entre 1 (le contenu tient dans la zone) et 5.
    void definirFacteur(double facteur);

protected:
    bool event(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placer();

    double _facteur = 1.0;
};

// La page d'une photo : barre noire au titre blanc, la photo entière sur fond noir, zoomable.
class PhotoPleinEcran : public QWidget
{
    Q_OBJECT

public:
    PhotoPleinEcran(Orvane &orvane, const QString &chemin, const QString &titre, QWidget *parent = nullptr);

    ImageProtegee *image() const { return _image; }
    ZoneZoom *zone() const { return _zone; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ImageProtegee *_image;
    ZoneZoom *_zone;
};
