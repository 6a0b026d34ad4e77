#pragma once
// Pour les essais de la fiche d'un travail : les travaux d'essai, et ce que montre une vue,
// lu dans l'ordre de ses dispositions.

#include "api/modeles/travail.h"
#include "support/json_essai.h"
#include "widgets/chrome.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QStringList>
#include <QWidget>

namespace test {

// Un travail des fiches d'essai, tel que le serveur l'envoie ; `plus` remplace ou ajoute des membres.
inline QJsonObject ficheJson(const QString &nom, const QJsonObject &plus = {})
{
    QFile fichier(QStringLiteral(ORVANE_FIXTURES "/travaux/fiches.json"));
    if (!fichier.open(QIODevice::ReadOnly))
        qFatal("fiches d'essai introuvables");
    QJsonObject travail = QJsonDocument::fromJson(fichier.readAll()).object().value(nom).toObject();
    if (travail.isEmpty())
        qFatal("fiche d'essai inconnue : %s", qPrintable(nom));
    return fusion(travail, plus);
}

inline modeles::Travail fiche(const QString &nom, const QJsonObject &plus = {})
{
    return modeles::Travail::json(ficheJson(nom, plus));
}

namespace detail {

inline void lire(const QWidget *vue, QStringList &textes, bool racine = false);

inline void lireDisposition(const QLayout *disposition, QStringList &textes)
{
    for (int i = 0; i < disposition->count(); ++i) {
        QLayoutItem *element = disposition->itemAt(i);
        if (QWidget *enfant = element->widget())
            lire(enfant, textes);
        else if (QLayout *sous = element->layout())
            lireDisposition(sous, textes);
    }
}

inline void lire(const QWidget *vue, QStringList &textes, bool racine)
{
    // Une vue racine jamais montrée compte comme cachée : elle est lue quand même.
    if (vue->isHidden() && !racine)
        return;
    QString texte;
    if (auto *libelle = qobject_cast<const QLabel *>(vue))
        texte = libelle->text();
    else if (auto *bouton = qobject_cast<const QAbstractButton *>(vue))
        texte = bouton->text();
    else if (auto *marque = qobject_cast<const Marque *>(vue))
        texte = marque->texte();
    if (!texte.isEmpty())
        textes.append(texte);
    if (vue->layout())
        lireDisposition(vue->layout(), textes);
}

} // namespace detail

// Les textes montrés (libellés, boutons, étiquettes, puces), dans l'ordre des dispositions ;
// une vue cachée et tout ce qu'elle contient sont sautés.
inline QStringList textesDe(const QWidget *vue)
{
    QStringList resultat;
    detail::lire(vue, resultat, true);
    return resultat;
}

// Le premier enfant visible de ce nom, dans l'ordre des dispositions de `racine`.
template<typename T = QWidget>
T *visible(const QWidget *racine, const QString &nom)
{
    for (T *vue : racine->findChildren<T *>(nom)) {
        bool montre = true;
        for (const QWidget *w = vue; w && w != racine; w = w->parentWidget()) {
            if (w->isHidden()) {
                montre = false;
                break;
            }
        }
        if (montre)
            return vue;
    }
    return nullptr;
}

} // namespace test
