// L'accueil : l'écran des notifications, rempli puis vide ; l'accueil lui-même dans le cadre
// de la fenêtre, sur l'onglet des travaux, avec le bandeau de mise à jour, et sous une fiche
// poussée par-dessus (la barre latérale reste au bureau).

#include "galerie.h"

#include "ecrans/accueil.h"
#include "ecrans/compte.h"
#include "ecrans/notifications.h"
#include "navigation.h"
#include "widgets/barre_laterale.h"
#include "widgets/communs.h" // avant travaux.h, qui n'en déclare que les noms
#include "ecrans/travaux.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QDateTime>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>


namespace galerie {

namespace {

const QString cheminNotifications = QStringLiteral("/api/v1/notifications/");

// Des notifications récentes, lues et non lues, de quelques genres.
QByteArray notifications()
{
    const QDateTime maintenant = QDateTime::currentDateTime();
    const auto ilYa = [&](int minutes) { return maintenant.addSecs(-60 * minutes).toString(Qt::ISODate); };
    const QJsonArray liste{
        QJsonObject{{QStringLiteral("id"), 4}, {QStringLiteral("evenement"), QStringLiteral("mention")},
                    {QStringLiteral("titre"), QStringLiteral("Mention")},
                    {QStringLiteral("texte"), QStringLiteral("Sami vous a cité sur l’habillage des agences.")},
                    {QStringLiteral("travail"), 118}, {QStringLiteral("travail_reference"), QStringLiteral("T-2024-118")},
                    {QStringLiteral("cible"), QJsonObject{{QStringLiteral("type"), QStringLiteral("travail")},
                                                          {QStringLiteral("id"), 118}}},
                    {QStringLiteral("cree_le"), ilYa(5)}, {QStringLiteral("lue"), false}},
        QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("evenement"), QStringLiteral("stock_seuil")},
                    {QStringLiteral("titre"), QStringLiteral("Stock bas")},
                    {QStringLiteral("texte"), QStringLiteral("Vinyle blanc brillant sous le seuil.")},
                    {QStringLiteral("cible"), QJsonObject{{QStringLiteral("type"), QStringLiteral("article")},
                                                          {QStringLiteral("id"), 12}}},
                    {QStringLiteral("cree_le"), ilYa(90)}, {QStringLiteral("lue"), false}},
        QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("evenement"), QStringLiteral("brief_refuse")},
                    {QStringLiteral("titre"), QStringLiteral("Brief refusé")},
                    {QStringLiteral("texte"), QStringLiteral("Le client demande un autre visuel.")},
                    {QStringLiteral("travail"), 108}, {QStringLiteral("travail_reference"), QStringLiteral("T-2030-108")},
                    {QStringLiteral("cree_le"), ilYa(60 * 26)}, {QStringLiteral("lue"), true}},
        QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("evenement"), QStringLiteral("bat_valide")},
                    {QStringLiteral("titre"), QStringLiteral("BAT validé")},
                    {QStringLiteral("texte"), QStringLiteral("Boulangerie Amal a validé le BAT.")},
                    {QStringLiteral("travail"), 101}, {QStringLiteral("travail_reference"), QStringLiteral("T-2030-101")},
                    {QStringLiteral("cree_le"), ilYa(60 * 24 * 4)}, {QStringLiteral("lue"), true}},
    };
    return QJsonDocument(liste).toJson(QJsonDocument::Compact);
}

QWidget *ecranNotifications(Plateau &plateau, const QByteArray &liste)
{
    test::Environnement &e = environnement();
    e.serveur.route("GET", cheminNotifications, test::ReponseScriptee::json(liste));
    e.serveur.route("POST", cheminNotifications + QStringLiteral("lire/"),
                    test::ReponseScriptee::json(R"({"non_lues": 0})"));
    plateau.sansMarges();
    auto *ecran = new EcranNotifications(e.services());
    plateau.poser(ecran, 1);
    plateau.attendreQue([ecran] { return !ecran->chargeur()->chargement(); });
    return nullptr;
}

// La fenêtre de l'application réduite à son cadre : la barre latérale au bureau, la pile de
// pages et l'accueil à sa base. Une fenêtre à part, à la largeur de la disposition, que le
// plateau détruit avec la sienne ; c'est elle qui est photographiée.
struct FenetreAccueil {
    QWidget *fenetre;
    Navigateur *navigateur;
    Accueil *accueil;
};

FenetreAccueil fenetreAccueil(Plateau &plateau, int hauteur, int buildPublie = 50)
{
    test::Environnement &e = environnement();
    e.serveur.route("GET", cheminNotifications + QStringLiteral("compteur/"),
                    test::ReponseScriptee::json(R"({"non_lues": 2})"));
    e.serveur.route("GET", cheminNotifications, test::ReponseScriptee::json(notifications()));
    e.serveur.route("GET", QStringLiteral("/api/v1/application/"),
                    test::ReponseScriptee::json(QStringLiteral(R"({"build": %1, "plateformes": {"macos": {"build": %1}}})")
                                                    .arg(buildPublie)
                                                    .toUtf8()));
    scripterTravaux();

    auto *fenetre = new QWidget(plateau.cadre(), Qt::Window);
    fenetre->setWindowTitle(QStringLiteral("Orvane"));
    auto *disposition = new QVBoxLayout(fenetre);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto *navigateur = new Navigateur;
    disposition->addWidget(new CadreBureau(e.services(), navigateur));
    auto *accueil = new Accueil(e.services());
    navigateur->definirRacine(accueil);
    fenetre->resize(plateau.bureau() ? largeurBureau : largeurEtroite, hauteur);
    fenetre->show();
    return {fenetre, navigateur, accueil};
}

bool travauxCharges(const Accueil *accueil)
{
    const EcranTravaux *travaux = accueil->travaux();
    const ChargeurEtat *chargeur = travaux ? travaux->chargeur() : nullptr;
    return chargeur && !chargeur->chargement() && chargeur->aDesDonnees();
}

QWidget *accueilTravaux(Plateau &plateau)
{
    const auto [fenetre, navigateur, accueil] = fenetreAccueil(plateau, 900);
    accueil->allerA(Onglet::travaux);
    plateau.attendreQue([accueil] { return travauxCharges(accueil); });
    return fenetre;
}

// Une version plus récente est publiée : le bandeau s'ajoute sous l'onglet des alertes.
QWidget *accueilMiseAJour(Plateau &plateau)
{
    const auto [fenetre, navigateur, accueil] = fenetreAccueil(plateau, 800, 51);
    accueil->allerA(Onglet::alertes);
    plateau.attendreQue([accueil] {
        const auto *ecran = qobject_cast<EcranNotifications *>(accueil->ecran(Onglet::alertes));
        return accueil->miseAJourDisponible() && ecran && !ecran->chargeur()->chargement();
    });
    return fenetre;
}

// Une fiche ouverte depuis la liste : la pile change, le cadre et sa barre restent.
QWidget *ficheSurAccueil(Plateau &plateau)
{
    const auto [fenetre, navigateur, accueil] = fenetreAccueil(plateau, 1000);
    accueil->allerA(Onglet::travaux);
    const std::function<bool()> ouverte =
        ouvrirExemple(accueil, navigateur,
                      donneeExemple(QStringLiteral("travaux/fiches.json"), QStringLiteral("finition")), Vue::fiche);
    plateau.attendreQue([ouverte, accueil] { return travauxCharges(accueil) && ouverte(); });
    return fenetre;
}

// Une confirmation au bureau : la barre au bas de la zone des pages, la barre latérale
// découverte.
QWidget *accueilMessage(Plateau &plateau)
{
    const auto [fenetre, navigateur, accueil] = fenetreAccueil(plateau, 800);
    accueil->allerA(Onglet::travaux);
    plateau.attendreQue([accueil] { return travauxCharges(accueil); });
    afficherMessage(accueil, QStringLiteral("Étape mise à jour pour toute l’équipe"));
    return fenetre;
}

// La question de la déconnexion, posée depuis la feuille du compte : au bureau, un dialogue
// bordé sur le voile de la zone des pages.
QWidget *accueilDeconnexion(Plateau &plateau)
{
    const auto [fenetre, navigateur, accueil] = fenetreAccueil(plateau, 800);
    accueil->allerA(Onglet::travaux);
    // Pas à pas : la liste chargée, la feuille du compte ouverte, puis la question posée.
    auto compte = std::make_shared<std::optional<QCoro::Task<>>>();
    Navigateur *pages = navigateur;
    Accueil *base = accueil;
    QWidget *cadre = fenetre;
    plateau.attendreQue([compte, pages, base, cadre] {
        for (QDialog *dialogue : cadre->findChildren<QDialog *>(QStringLiteral("dialogueDeconnexion")))
            if (dialogue->isVisible())
                return true;
        if (!travauxCharges(base))
            return false;
        if (!*compte) {
            compte->emplace(afficherCompte(pages, environnement().services()));
            return false;
        }
        for (QPushButton *bouton : pages->findChildren<QPushButton *>()) {
            if (bouton->text() == QStringLiteral("Se déconnecter") && bouton->isVisible()) {
                bouton->click();
                break;
            }
        }
        return false;
    });
    return fenetre;
}

} // namespace

QList<Scene> scenesAccueil()
{
    return {
        {QStringLiteral("ecran-notifications"),
         [](Plateau &plateau) { return ecranNotifications(plateau, notifications()); },
         {Disposition::etroite, Disposition::bureau}, 760},
        {QStringLiteral("ecran-notifications-vide"),
         [](Plateau &plateau) { return ecranNotifications(plateau, QByteArrayLiteral("[]")); },
         {Disposition::etroite, Disposition::bureau}, 600},
        {QStringLiteral("accueil-travaux"), accueilTravaux},
        {QStringLiteral("accueil-mise-a-jour"), accueilMiseAJour},
        {QStringLiteral("cadre-bureau-fiche"), ficheSurAccueil},
        {QStringLiteral("accueil-message"), accueilMessage},
        {QStringLiteral("accueil-deconnexion"), accueilDeconnexion},
    };
}

} // namespace galerie
