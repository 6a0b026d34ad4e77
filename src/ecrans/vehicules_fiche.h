#pragma once
// La fiche d'un modèle de véhicule : son identité, les pièces de carrosserie mesurées et
// celles qui restent à mesurer (avec l'estimation du constructeur pour les fourgons), les
// dimensions hors tout, les gabarits et photos, les remarques, les sources et la suppression.

#include "api/modeles/vehicules.h"
#include "services.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChargeurEtat;
class QLabel;
class QPushButton;
class QVBoxLayout;
template<typename T>
class Chargeur;

// Une ligne de la section des mesures : le titre, ses petites lignes grises, la valeur à
// droite ; touchée, elle lance son action quand elle en a une.
class LigneFicheVehicule : public QWidget
{
    Q_OBJECT

public:
    enum class Genre { mesure, aMesurer };

    LigneFicheVehicule(Genre genre, QString piece, QString titre, QStringList details, QString valeur,
                       std::function<void()> action, QWidget *parent = nullptr);

    Genre genre() const { return _genre; }
    const QString &piece() const { return _piece; }
    const QString &titre() const { return _titre; }
    const QStringList &details() const { return _details; }
    const QString &valeur() const { return _valeur; }
    bool actif() const { return static_cast<bool>(_action); }
    // Ce que fait un toucher.
    void activer();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Genre _genre;
    QString _piece;
    QString _titre;
    QStringList _details;
    QString _valeur;
    std::function<void()> _action;
    bool _survol = false;
};

class EcranVehicule : public QWidget
{
    Q_OBJECT

public:
    EcranVehicule(Services services, qint64 id, QWidget *parent = nullptr);

    qint64 id() const { return _id; }
    ChargeurEtat *chargeur() const;
    // Le véhicule montré ; aucun avant le premier chargement.
    std::optional<modeles::Vehicule> vehicule() const;

    // Les lignes de la section des mesures, dans l'ordre.
    QList<LigneFicheVehicule *> lignesMesures() const;
    QPushButton *boutonModifier() const { return _boutonModifier; }
    QPushButton *boutonMesure() const { return _boutonMesure; }
    QPushButton *boutonSupprimer() const { return _boutonSupprimer; }
    // Les lignes de sources, dans l'ordre, et celles qui s'ouvrent.
    QList<QWidget *> lignesSources() const;
    QLabel *ligneTracabilite() const { return _tracabilite; }
    QWidget *sectionFichiers() const { return _fichiers; }

    // La ligne de traçabilité d'un véhicule.
    static QString tracabilite(const modeles::Vehicule &vehicule);
    // Le titre de la question avant la suppression.
    static QString titreSuppression(const modeles::Vehicule &vehicule);

private:
    QWidget *_construire(QWidget *parent, const modeles::Vehicule &vehicule);
    QWidget *_enTete(const modeles::Vehicule &vehicule, bool peutGerer);
    QWidget *_sectionMesures(const modeles::Vehicule &vehicule, bool peutGerer);
    QWidget *_sectionDimensions(const modeles::Vehicule &vehicule);
    QWidget *_sectionSources(const modeles::Vehicule &vehicule);
    QWidget *_sectionFichiers(const modeles::Vehicule &vehicule, bool peutGerer);
    bool _peutGerer() const;
    void _remplacer(const modeles::Vehicule &vehicule);
    void _modifier();
    void _mesure(std::optional<modeles::MesureVehicule> mesure, std::optional<QString> piece);
    void _supprimer();
    void _ouvrirSource(const QUrl &lien);
    static QCoro::Task<> _suppression(QPointer<EcranVehicule> ecran);

    Services _services;
    qint64 _id;
    bool _suppressionEnCours = false;
    Chargeur<modeles::Vehicule> *_chargeur = nullptr;
    QPointer<QWidget> _contenu;
    QVBoxLayout *_colonne = nullptr;
    QPointer<QWidget> _fichiers;
    QPointer<QWidget> _mesures;
    QPointer<QWidget> _sources;
    QPushButton *_boutonModifier = nullptr;
    QPushButton *_boutonMesure = nullptr;
    QPushButton *_boutonSupprimer = nullptr;
    QLabel *_tracabilite = nullptr;
};
