#pragma once
// Les vues de l'écran de pose : l'en-tête, les raccourcis, les informations, le choix du point
// de vente et les bandes de photos avec leurs tuiles.

#include "ecrans/pose.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DispositionFlux;
class QHBoxLayout;
class ImageProtegee;
class LibelleElide;
class QLabel;
class QToolButton;
class Orvane;

namespace pose {

// L'en-tête bleu : retour, « pose » et le rendez-vous, la référence, le titre, le client et
// les autres poseurs.
class EnTetePose : public QWidget
{
    Q_OBJECT

public:
    // Le bouton d'actualisation vient de l'écran, qui tient aussi son raccourci.
    EnTetePose(std::function<void()> retour, QToolButton *actualiser, QWidget *parent = nullptr);

    void maj(const modeles::Travail &travail, qint64 moi);

    QToolButton *retour() const { return _retour; }
    LibelleElide *ligne() const { return _ligne; }
    QLabel *reference() const { return _reference; }
    QLabel *titre() const { return _titre; }
    QLabel *client() const { return _client; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *_retour;
    LibelleElide *_ligne;
    QLabel *_reference;
    QLabel *_titre;
    QLabel *_client;
};

// « Appeler le client » et « Itinéraire » ; aucune vue quand il n'y a ni numéro ni lien.
QWidget *raccourcis(Services services, const modeles::Travail &travail,
                    const std::optional<modeles::PointDeVente> &point, QWidget *contexte);

// Les lignes d'information de la pose.
QWidget *infos(const modeles::Travail &travail, const QList<modeles::ElementTravail> &elements,
               const std::optional<modeles::PointDeVente> &point);

// Le choix du point de vente : l'en-tête du décompte et une carte par point.
QWidget *choixPointDeVente(Services services, const QList<modeles::PointDeVente> &points, qint64 choisi,
                           const std::function<bool(qint64)> &photographie,
                           const std::function<void(qint64)> &choisir, QWidget *contexte);

// La carte d'un point de vente, annoncée comme un bouton, choisie ou non.
class CartePoint : public QAbstractButton
{
    Q_OBJECT

public:
    CartePoint(const modeles::PointDeVente &point, bool choisi, bool photographie, QWidget *parent = nullptr);

    qint64 point() const { return _point; }
    bool choisi() const { return _choisi; }
    bool photographie() const { return _photographie; }
    // Le bouton d'itinéraire ; aucun sans lien.
    QToolButton *itineraire() const { return _itineraire; }
    void definirItineraire(QToolButton *bouton);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 _point;
    bool _choisi;
    bool _photographie;
    QToolButton *_itineraire = nullptr;
    QHBoxLayout *_ligne;
};

// La tuile d'ajout : un cadre pointillé autour d'un appareil photo et du mot « ajouter ».
class TuileAjout : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TuileAjout(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {76, 76}; }

    // Les traits du cadre pour une taille : 5 tracés tous les 10 sur chaque bord.
    static QList<QLineF> pointilles(const QSize &taille);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// La tuile d'un envoi : l'aperçu sous un voile, la roue pendant l'envoi, « Réessayer » après
// un échec.
class TuileEnvoi : public QWidget
{
    Q_OBJECT

public:
    TuileEnvoi(EcranPose::EnvoiPartage envoi, std::function<void(EcranPose::EnvoiPartage)> reessayer,
               QWidget *parent = nullptr);

    void maj();
    EcranPose::EnvoiPartage envoi() const { return _envoi; }
    QToolButton *boutonReessayer() const { return _reessayer; }
    QWidget *roue() const { return _roue; }
    QImage apercu() const { return _apercu; }

    QSize sizeHint() const override { return {76, 76}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EcranPose::EnvoiPartage _envoi;
    QImage _apercu;
    QWidget *_roue;
    QToolButton *_reessayer;
};

// La tuile d'une photo du serveur : l'image recadrée ; un clic ouvre la photo en grand.
class TuilePhoto : public QAbstractButton
{
    Q_OBJECT

public:
    TuilePhoto(Orvane &orvane, const QString &lien, QWidget *parent = nullptr);

    // Le rang dans la bande, de 1, et le titre de la page de la photo.
    void definir(int rang, const QString &titrePage);
    ImageProtegee *image() const { return _image; }
    QString titrePage() const { return _titrePage; }

    QSize sizeHint() const override { return {76, 76}; }

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    Orvane &_orvane;
    QString _lien;
    QString _titrePage;
    ImageProtegee *_image;
};

// Une bande de photos : son titre, les photos du serveur, les envois, la tuile d'ajout.
class BandePhotos : public QWidget
{
    Q_OBJECT

public:
    BandePhotos(Orvane &orvane, QWidget *parent = nullptr);

    // Les tuiles déjà montrées restent (leur image, leur roue) ; seules les nouvelles naissent.
    void maj(const QString &titre, const QList<modeles::Photo> &photos, const QList<EcranPose::EnvoiPartage> &envois,
             std::function<void()> ajouter, std::function<void(EcranPose::EnvoiPartage)> reessayer);

    QLabel *titre() const { return _titre; }
    QList<ImageProtegee *> images() const;
    QList<TuileEnvoi *> tuilesEnvoi() const;
    TuileAjout *tuileAjout() const { return _ajout; }
    QLabel *aucune() const { return _aucune; }

private:
    Orvane &_orvane;
    QLabel *_titre;
    QWidget *_tuiles;
    DispositionFlux *_flux;
    QLabel *_aucune;
    QHash<QString, TuilePhoto *> _parLien;
    QHash<EcranPose::Envoi *, TuileEnvoi *> _parEnvoi;
    TuileAjout *_ajout = nullptr;
    std::function<void()> _rappelAjout;
    std::function<void(EcranPose::EnvoiPartage)> _rappelReessai;
    QString _titreTexte;
};

} // namespace pose
