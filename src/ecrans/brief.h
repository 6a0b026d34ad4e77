#pragma once
// L'écran d'approbation du brief d'impression d'un travail : tout ce qu'il faut pour juger le
// brief que l'infographie a préparé, et les décisions, pour tout le travail ou point de vente
// par point de vente. Le serveur dit si une décision est possible et ce qui en découle.

#include "api/modeles/travail.h"
#include "services.h"
#include "widgets/communs.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

class BoutonBrief;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

class EcranBrief : public QWidget
{
    Q_OBJECT

public:
    EcranBrief(Services services, qint64 travail, QWidget *parent = nullptr);

    // Le titre et le texte du résultat d'une décision.
    using TitreEtTexte = std::pair<QString, QString>;

    qint64 travail() const { return _id; }
    Chargeur<modeles::Travail> *chargeur() const { return _chargeur; }
    const std::optional<TitreEtTexte> &resultat() const { return _resultat; }
    bool occupe() const { return _occupe; }
    // Le travail du dernier chargement, celui du menu des documents.
    const std::optional<modeles::Travail> &travailCharge() const { return _travailCharge; }
    BoutonBrief *boutonBrief() const { return _boutonBrief; }

private:
    // Les désignations des articles dont le stock ne couvre pas le besoin, dans l'ordre du travail.
    static QStringList _manque(const modeles::Travail &travail);
    // Le texte et le titre montrés après une approbation, d'après le travail d'avant la décision.
    static std::pair<QString, QString> _approuve(const modeles::Travail &travail);
    // La décision sur tout le travail (un des trois codes d'action) ou sur un point de vente.
    static QCoro::Task<> _decider(QPointer<EcranBrief> ecran, modeles::Travail travail, QString code);
    static QCoro::Task<> _deciderPoint(QPointer<EcranBrief> ecran, modeles::Travail travail,
                                       modeles::PointDeVente point, QString decision);

    QCoro::Task<modeles::Travail> _charger();
    // La vue du travail, faite au premier chargement puis mise à jour sur place à chaque relecture.
    QWidget *_contenu(QWidget *parent, const modeles::Travail &travail);
    QWidget *_panneauDecision(const modeles::Travail &travail, bool points);
    void _definirResultat(TitreEtTexte resultat);
    void _actualiserOccupe();
    void _ouvrirFiche(qint64 id);

    Services _services;
    qint64 _id;
    QPointer<Chargeur<modeles::Travail>> _chargeur;
    std::optional<TitreEtTexte> _resultat;
    bool _occupe = false;
    std::optional<modeles::Travail> _travailCharge;
    // Compte les travaux rendus par une décision et mis à la place des données du chargeur.
    quint64 _remplacements = 0;

    BoutonBrief *_boutonBrief;
    QStackedLayout *_corps;
    QPointer<QWidget> _vueResultat;
    // La vue du travail, sa disposition (la liste, puis le panneau des décisions) et la
    // colonne de la liste.
    QPointer<QWidget> _vue;
    QVBoxLayout *_disposition = nullptr;
    QVBoxLayout *_elements = nullptr;
    // L'aperçu du BAT (un ApercuBat du fichier), qui garde son image en lecture et son bouton
    // qui télécharge.
    QPointer<QWidget> _apercu;
    // Les boutons de décision montrés, inactifs pendant un envoi direct.
    QList<QPointer<QPushButton>> _boutonsDecision;
};
