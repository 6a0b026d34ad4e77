#pragma once
// Les deux documents que le serveur fait du brief d'impression d'un travail : le PDF à
// imprimer et le classeur. Le menu « imprimer ou exporter » de l'écran du brief et de
// l'impression, le répartiteur que partage le menu de la fiche et les deux routines.

#include "api/modeles/travail.h"
#include "services.h"

#include <QByteArray>
#include <QString>
#include <QToolButton>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QMenu;

// Les choix de document, valeurs des entrées des menus.
inline const QString choixBriefPdf = QStringLiteral("brief_pdf");
inline const QString choixBriefExcel = QStringLiteral("brief_excel");

// Le bouton menu « Imprimer ou exporter le brief », actif seulement avec un travail.
class BoutonBrief : public QToolButton
{
    Q_OBJECT

public:
    BoutonBrief(Services services, std::optional<modeles::Travail> travail, QWidget *parent = nullptr);

    // Le travail chargé en dernier par l'écran qui porte le bouton.
    void definirTravail(std::optional<modeles::Travail> travail);
    const std::optional<modeles::Travail> &travail() const { return _travail; }
    QMenu *menuBrief() const { return _menu; }

private:
    Services _services;
    std::optional<modeles::Travail> _travail;
    QMenu *_menu;
};

// Lance le document choisi sans l'attendre et rend vrai ; faux sans travail ou pour tout
// autre choix, sans rien faire.
bool choisirBrief(QWidget *contexte, Services services, const QString &choix,
                  const std::optional<modeles::Travail> &travail);

// Ces routines ne lèvent jamais rien : leurs échecs se montrent dans `contexte` tant qu'il
// est là.
QCoro::Task<> imprimerBrief(QWidget *contexte, Services services, modeles::Travail travail);
QCoro::Task<> exporterBriefExcel(QWidget *contexte, Services services, modeles::Travail travail);

// Ce que partagent les documents faits par le serveur (brief, bon de livraison) : annonce la
// préparation, lit les octets, ouvre le PDF avec le lecteur du système puis dit d'imprimer ;
// quand rien ne l'ouvre, l'enregistre dans les téléchargements et montre son dossier.
// Ne lève jamais rien.
struct DocumentAImprimer {
    std::function<QCoro::Task<QByteArray>()> lire;
    QString nom;
    QString sujet;
    QString textePreparation;
    QString texteOuvert;
};
QCoro::Task<> imprimerDocument(QWidget *contexte, Services services, DocumentAImprimer document);
