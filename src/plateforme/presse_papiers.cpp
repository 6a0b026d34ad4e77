/*
 * Reads and writes the Qt application's clipboard, marking secrets for history managers and
 * clearing a given text only while it is still there.
 */
#include "plateforme/presse_papiers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace plateforme {

void PressePapiersQt::copierSecret(const QString &texte)
{
    auto *donnees = new QMimeData;
    donnees->setText(texte);
    // L'indication que lisent les historiques de presse-papiers des bureaux Linux.
    donnees->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of donnees, so nothing deletes it here.
    QGuiApplication::clipboard()->setMimeData(donnees);
}

QString PressePapiersQt::texte() const
{
    return QGuiApplication::clipboard()->text();
}

void PressePapiersQt::effacerSi(const QString &texte)
{
    // An empty text never clears anything.
    if (!texte.isEmpty() && QGuiApplication::clipboard()->text() == texte)
        QGuiApplication::clipboard()->clear();
}

} // namespace plateforme
