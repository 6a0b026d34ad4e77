// L'accueil : l'écran des notifications, rempli puis vide.

#include "galerie.h"

#include "ecrans/notifications.h"
#include "widgets/communs.h"

#include "support/environnement.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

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
    };
}

} // namespace galerie
