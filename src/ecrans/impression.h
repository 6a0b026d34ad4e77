#pragma once
// L'écran d'impression d'un travail : le démarrage, les cartes des éléments à imprimer, à
// recevoir et imprimés, les comptes d'exemplaires, la matière consommée et la gâche, le
// changement de matière et la fin de l'impression. Le serveur enregistre tout et mène le flux.

#include "api/modeles/travail.h"
#include "services.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class BarreDetail;
class BoutonBrief;
class BoutonPause;
class Orvane;
class QStackedLayout;
class QTimer;
class QVBoxLayout;

namespace impression {
class ElementAImprimer;
class ElementImprime;
class EnTeteImpression;
class EnvoiCompte;
} // namespace impression

class EcranImpression : public QWidget
{
    Q_OBJECT

public:
    // Le délai entre le dernier changement d'un compte et son envoi.
    static constexpr std::chrono::milliseconds delaiCompteur{450};

    EcranImpression(Services services, qint64 travail, QWidget *parent = nullptr);
    ~EcranImpression() override;

    qint64 travail() const { return _id; }
    const std::optional<modeles::Travail> &travailMontre() const { return _travail; }
    bool occupe() const { return _occupe; }
    bool envoyeEnFinition() const { return _envoyeEnFinition; }
    // Les valeurs d'un élément telles que les cartes les montrent.
    int compte(qint64 element) const;
    double consommation(qint64 element) const { return _consommations.value(element, 0); }
    double gache(qint64 element) const { return _gaches.value(element, 0); }
    bool compteEnAttente(qint64 element) const { return _minuteries.contains(element); }
    // Pour les essais : un autre délai avant l'envoi d'un compte.
    void definirDelaiCompteur(std::chrono::milliseconds delai) { _delai = delai; }

    // La consigne de démarrage d'un travail prêt à imprimer.
    static QString consigneDemarrage(const modeles::Travail &travail);
    // « impression », suivi des machines des éléments.
    static QString titreBarre(const std::optional<modeles::Travail> &travail);
    // « Client · 1 élément sur 3 imprimé ».
    static QString ligneAvancement(const modeles::Travail &travail);
    // L'avis envoyé à l'atelier de finition.
    static QString avisFinition(const modeles::Travail &travail);
    // La consommation proposée : le besoin porté au demi supérieur, 0 sans besoin.
    static double consommationParDefaut(std::optional<double> besoin);

    // Les opérations des cartes et de l'écran.
    void compter(qint64 element, int n);
    void changerConsommation(qint64 element, double valeur);
    void changerGache(qint64 element, double valeur);
    QCoro::Task<> marquerImprime(qint64 element);
    QCoro::Task<> marquerRecue(qint64 element);
    QCoro::Task<> annuler(qint64 element);
    QCoro::Task<> ajouterElement();
    QCoro::Task<> changerMatiere(qint64 element);
    QCoro::Task<> agir(modeles::ActionFlux action);
    QCoro::Task<> recharger() { return _charger(); }

private:
    using EnvoiPartage = std::shared_ptr<impression::EnvoiCompte>;

    QCoro::Task<> _charger();
    void _afficher(modeles::Travail travail);
    void _montrer();
    void _construireCorps();
    EnvoiPartage _envoyerCompteur(qint64 element);
    static QCoro::Task<> _envoyer(QPointer<EcranImpression> ecran, Orvane *orvane, EnvoiPartage envoi, qint64 element,
                                  int n, int compteServeur);
    QCoro::Task<> _marquer(qint64 element, bool recue);
    modeles::Moi _moi() const;
    std::optional<modeles::ElementTravail> _element(qint64 id) const;

    Services _services;
    qint64 _id;
    std::optional<modeles::Travail> _travail;
    std::exception_ptr _erreur;
    bool _envoyeEnFinition = false;
    bool _occupe = false;
    bool _agit = false; // une action du flux est en cours
    QHash<qint64, int> _comptes;
    QHash<qint64, double> _consommations;
    QHash<qint64, double> _gaches;
    QHash<qint64, QTimer *> _minuteries;
    QHash<qint64, EnvoiPartage> _envois;
    QHash<qint64, int> _compteServeur; // le compte du serveur quand l'élément a été compté
    std::chrono::milliseconds _delai = delaiCompteur;

    BarreDetail *_barre;
    BoutonBrief *_boutonBrief;
    QStackedLayout *_pile;
    QWidget *_attente;
    QWidget *_contenu;
    QWidget *_panneauErreur = nullptr;
    QVBoxLayout *_corps;
    impression::EnTeteImpression *_enTete;
    QPointer<BoutonPause> _pause;
    // Les cartes gardées d'une relecture à l'autre : les champs tapés y restent.
    QHash<qint64, QPointer<impression::ElementAImprimer>> _cartesAImprimer;
    QHash<qint64, QPointer<impression::ElementImprime>> _cartesImprimees;
};
