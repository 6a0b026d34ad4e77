#pragma once
// L'écran de pose d'un travail, chez le client : où aller et quoi poser, le démarrage de la
// pose, les photos du justificatif point de vente par point de vente, le compte rendu et la
// fin de la pose. Le serveur mène le flux : l'écran ne propose « demarrer_pose » et
// « terminer_pose » que quand le travail les porte.

#include "api/corps.h"
#include "api/modeles/travail.h"
#include "services.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class BoutonPause;
class InstructionsPose;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace pose {
class BandePhotos;
class EnTetePose;
} // namespace pose

class EcranPose : public QWidget
{
    Q_OBJECT

public:
    EcranPose(Services services, qint64 travail, QWidget *parent = nullptr);
    ~EcranPose() override;

    // Un envoi de photo que le serveur n'a pas encore confirmé. Les octets restent vides tant
    // que le fichier n'a pas pu être lu : un nouvel essai le relit.
    struct Envoi {
        QString moment; // "avant" ou "apres"
        QByteArray octets;
        QString nomFichier;
        QString chemin; // le fichier choisi
        std::optional<qint64> pointDeVente;
        bool echec = false;
    };
    using EnvoiPartage = std::shared_ptr<Envoi>;

    qint64 travail() const { return _id; }
    // Le travail tel que reçu en dernier ; aucun avant le premier chargement réussi.
    const std::optional<modeles::Travail> &travailMontre() const { return _travail; }
    const QList<EnvoiPartage> &enAttente() const { return _enAttente; }
    bool occupe() const { return _occupe; }
    std::optional<QDateTime> poseTermineeA() const { return _poseTermineeA; }
    QPlainTextEdit *compteRendu() const { return _compteRendu; }

    // Les points de vente du travail organisé par point de vente ; aucun sinon.
    QList<modeles::PointDeVente> points() const;
    // Le point choisi, à défaut le premier ; aucun sans points.
    std::optional<modeles::PointDeVente> pointMontre() const;
    void choisirPoint(qint64 id);
    // Le point (ou, sans point, le travail) a sa photo après pose : sur le serveur, ou en
    // cours d'envoi ; un envoi échoué ne compte pas.
    bool aDesPhotosApres(std::optional<qint64> point) const;
    // Les noms des points sans photo après pose ; sans points, un nom vide quand il en manque.
    QStringList manquants() const;
    // Les envois d'un moment pour le point montré.
    QList<EnvoiPartage> envois(const QString &moment) const;

    // Le nom d'envoi d'une image choisie : le nom d'un PNG tel quel, sinon le moment, « _ »,
    // l'heure en millisecondes et « .jpg ».
    static QString nomPhoto(const QString &chemin, const QString &moment, qint64 millisecondes);
    // Le numéro à composer : les chiffres et les « + » seuls, dans leur ordre.
    static QString numeroTelephone(const QString &telephone);
    // L'itinéraire de la pose : celui du point, sinon vers le lieu de pose ; aucun sinon.
    static std::optional<QUrl> itinerairePose(const modeles::Travail &travail,
                                              const std::optional<modeles::PointDeVente> &point);
    // La seconde ligne de la carte d'un point ; aucune quand elle serait vide.
    static std::optional<QString> lieu(const modeles::PointDeVente &point);
    // « 1 photo n’est pas encore envoyée. »…
    static QString texteEnvoisRestants(qsizetype n);

    // Ferme la page, après avoir demandé quand des photos ne sont pas encore envoyées.
    QCoro::Task<> quitter();
    // Capture des photos pour un moment et le point montré, puis les envoie une à une.
    QCoro::Task<> prendrePhoto(QString moment);
    QCoro::Task<> reessayer(EnvoiPartage envoi);

private:
    QCoro::Task<> _charger();
    static QCoro::Task<> _relire(QPointer<EcranPose> ecran);
    QCoro::Task<> _transition(QString code, std::optional<Corps> donnees = std::nullopt);
    QCoro::Task<> _terminer();
    QCoro::Task<> _changerPhotosRapport(QString valeur);
    // Envoie une photo ; vrai quand le serveur l'a gardée.
    static QCoro::Task<bool> _envoyer(QPointer<EcranPose> ecran, Services services, qint64 id, EnvoiPartage envoi);

    modeles::Moi _moi() const;
    bool _peutPhotographier() const;
    bool _termine() const;
    void _afficher();
    void _construireCorps();

    Services _services;
    qint64 _id;
    std::optional<modeles::Travail> _travail;
    std::exception_ptr _erreur;
    bool _occupe = false;
    std::optional<QDateTime> _poseTermineeA;
    QList<EnvoiPartage> _enAttente;
    std::optional<qint64> _pointChoisi;

    QStackedLayout *_pile;
    QWidget *_attente;
    QWidget *_panneauErreur = nullptr;
    QWidget *_contenu;
    pose::EnTetePose *_enTete;
    QVBoxLayout *_corps;
    // Gardés d'une relecture à l'autre : le texte tapé, le lecteur du message vocal, l'attente
    // de la pause, les envois en cours.
    QPlainTextEdit *_compteRendu;
    QWidget *_blocCompteRendu;
    QPointer<InstructionsPose> _instructions;
    QPointer<QWidget> _sectionInstructions;
    QPointer<BoutonPause> _pause;
    pose::BandePhotos *_bandeAvant;
    pose::BandePhotos *_bandeApres;
    pose::BandePhotos *_bandeFinie;
};
