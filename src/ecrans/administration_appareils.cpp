// L'onglet des appareils connectés : qui est connecté où, et la déconnexion d'un appareil.

#include "api/orvane.h"
#include "ecrans/administration_p.h"
#include "outils/format.h"
#include "widgets/communs.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <stdexcept>

using modeles::AppareilConnecte;

namespace administration {

namespace {

QString iconePlateforme(const QString &plateforme)
{
    if (plateforme == u"android")
        return QStringLiteral("smartphone");
    if (plateforme == u"windows")
        return QStringLiteral("desktop_windows");
    if (plateforme == u"macos")
        return QStringLiteral("laptop_mac");
    // Any other value, an empty one included, gets the generic icon, so a device of an unlisted
    // platform still has a complete row.
    return QStringLiteral("devices");
}

// The loader fetches the devices and calls _vue to draw them, again at each reload. A click leads
// to _deconnecter, which confirms, sends and then asks the loader to reload. _enCours belongs to
// the tab and not to the rows, so a device stays marked busy when the list is rebuilt in the
// meantime.
class Appareils : public QWidget
{
public:
    Appareils(Services services, QWidget *parent) : QWidget(parent), _services(services)
    {
        setObjectName(QStringLiteral("ongletAppareils"));
        auto *chargeur = new Chargeur<QList<AppareilConnecte>>(
            [this]() -> QCoro::Task<QList<AppareilConnecte>> {
                // Because this throws before anything is fetched, rows exist just when the pointer
                // is set. _deconnecter relies on that and uses it without a test.
                if (!_services.orvane)
                    throw std::runtime_error("façade absente");
                return _services.orvane->appareils();
            },
            [this](QWidget *parent, const QList<AppareilConnecte> &liste, ChargeurEtat::Rechargement) -> QWidget * {
                return _vue(parent, liste);
            },
            QStringLiteral("appareils"), this);
        _chargeur = chargeur;
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->addWidget(chargeur);
    }

private:
    QWidget *_vue(QWidget *parent, const QList<AppareilConnecte> &liste)
    {
        // The list widget is made once and refilled at each load; definir() disposes of the old
        // rows. The button map is emptied alongside, or it would keep entries for devices that are
        // no longer listed.
        if (!_liste)
            _liste = new Liste(parent);
        _boutons.clear();
        auto *entete = new QWidget;
        auto *ligne = new QHBoxLayout(entete);
        ligne->setContentsMargins(16, 14, 16, 14);
        QLabel *compte = legende(Format::pluriel(liste.size(), QStringLiteral("appareil connecté"),
                                                 QStringLiteral("appareils connectés")));
        compte->setObjectName(QStringLiteral("compte"));
        ligne->addWidget(compte);
        ligne->addStretch(1);
        QList<QWidget *> lignes;
        if (liste.isEmpty()) {
            auto *vide = new Vide(QStringLiteral("Aucun appareil connecté."), QStringLiteral("devices"));
            vide->setObjectName(QStringLiteral("aucunAppareil"));
            lignes.append(vide);
        }
        for (const AppareilConnecte &a : liste)
            lignes.append(_ligne(a));
        _liste->definir(entete, lignes);
        return _liste;
    }

    QWidget *_ligne(const AppareilConnecte &a)
    {
        auto *ligne = new QWidget;
        ligne->setObjectName(QStringLiteral("appareil_") + QString::number(a.id));
        auto *rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(16, 10, 12, 10);
        rangee->setSpacing(12);
        rangee->addWidget(icone(iconePlateforme(a.plateforme), couleurs::primaire, 24));
        auto *textes = new QVBoxLayout;
        textes->setSpacing(2);
        // A missing owner gives a dash and an empty device name a generic word, so with neither
        // the title reads "— · appareil".
        const QString titre = (a.utilisateur ? a.utilisateur->nom : QStringLiteral("—")) + QStringLiteral(" · ")
                              + (a.nom.isEmpty() ? QStringLiteral("appareil") : a.nom);
        QLabel *t = texte(titre, 15, QFont::Medium, couleurs::texteFonce);
        t->setObjectName(QStringLiteral("titre"));
        textes->addWidget(t);
        QStringList parties;
        // The date is taken after conversion to local time, which can change the day: 23:30 UTC on
        // 31 December 2024 shows as 01/01/2025 on a machine set to Paris time.
        if (a.cree_le)
            parties.append(QStringLiteral("connecté le ")
                           + QLocale(QLocale::French).toString(a.cree_le->toLocalTime().date(), QStringLiteral("dd/MM/yyyy")));
        if (a.derniere_activite)
            parties.append(QStringLiteral("actif ") + Format::relatif(*a.derniere_activite));
        if (a.push)
            parties.append(QStringLiteral("notifications instantanées"));
        QLabel *detail = texte(parties.join(QStringLiteral(" · ")), 13, QFont::Normal, couleurs::texteGris);
        detail->setObjectName(QStringLiteral("detail"));
        textes->addWidget(detail);
        rangee->addLayout(textes, 1);
        QPushButton *bouton = boutonTexte(QStringLiteral("Déconnecter"));
        bouton->setObjectName(QStringLiteral("deconnecter"));
        // A refresh can rebuild this row while its disconnection is still under way; reading
        // _enCours keeps the new button disabled.
        bouton->setEnabled(!_enCours.contains(a.id));
        // The device is captured by copy because the list it comes from may be gone when the click
        // arrives. The returned task is dropped and the coroutine carries on alone, so it has to
        // catch its own exceptions.
        connect(bouton, &QPushButton::clicked, this, [this, a] { _deconnecter(this, a); });
        _boutons.insert(a.id, bouton);
        rangee->addWidget(bouton);
        return ligne;
    }

    void _marquer(qint64 id, bool enCours)
    {
        if (enCours)
            _enCours.insert(id);
        else
            _enCours.remove(id);
        // An id without a row yields a null pointer, and so does a button already destroyed, so
        // this may be called after the list has changed.
        if (QPushButton *bouton = _boutons.value(id))
            bouton->setEnabled(!enCours);
    }

    // Static and given a QPointer so that it can tell whether the tab was closed during a wait:
    // vue is tested after a co_await before it is used again. The device arrives by value and
    // lives in the coroutine's frame.
    static QCoro::Task<> _deconnecter(QPointer<Appareils> vue, AppareilConnecte a)
    {
        try {
            if (!vue || vue->_enCours.contains(a.id))
                co_return;
            const QString personne = a.utilisateur ? a.utilisateur->nom : QStringLiteral("la personne");
            const Question question{QStringLiteral("Déconnecter « ") + (a.nom.isEmpty() ? QStringLiteral("cet appareil") : a.nom)
                    + QStringLiteral(" » ?"),
                QStringLiteral("Plus personne ne pourra utiliser Orvane sur cet appareil sans se reconnecter (téléphone "
                               "perdu ou volé, départ d’un employé). ")
                    + personne + QStringLiteral(" garde son compte."),
                QStringLiteral("Déconnecter")};
            const bool oui = co_await confirmer(vue, question);
            // _enCours is tested a second time because the confirmation leaves time for another
            // request on the same device to start.
            if (!oui || !vue || vue->_enCours.contains(a.id))
                co_return;
            // La ligne reste occupée le temps de l'envoi : un second clic ne repart pas.
            vue->_marquer(a.id, true);
            try {
                co_await vue->_services.orvane->deconnecterAppareil(a.id);
            } catch (...) {
                if (vue) {
                    vue->_marquer(a.id, false);
                    afficherErreur(vue, std::current_exception());
                }
                co_return;
            }
            if (!vue)
                co_return;
            // The mark is lifted before the reload, so if the server still lists the device, its
            // new row gets an active button.
            vue->_marquer(a.id, false);
            afficherMessage(vue, QStringLiteral("Appareil déconnecté."));
            if (ChargeurEtat *chargeur = vue->_chargeur)
                co_await chargeur->recharger();
        } catch (...) {
            if (vue)
                afficherErreur(vue, std::current_exception());
        }
    }

    Services _services;
    QPointer<ChargeurEtat> _chargeur;
    QPointer<Liste> _liste;
    QSet<qint64> _enCours;
    QHash<qint64, QPointer<QPushButton>> _boutons;
};

} // namespace

QWidget *vueAppareils(Services services, QWidget *parent)
{
    return new Appareils(services, parent);
}

} // namespace administration
