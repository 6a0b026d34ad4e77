#pragma once
// L'ouverture d'un lien de carte depuis un écran : un lien qu'on ne confie pas au système
// (ni https, ni http, ni tel) n'est pas ouvert et l'utilisateur lit « Lien invalide. ».

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

class QWidget;

namespace plateforme {
class Lanceur;
}

inline const QString texteLienInvalide = QStringLiteral("Lien invalide.");

// Ouvre le lien avec ouvrirMaps ; vrai quand il a été ouvert. Un lien refusé se dit par la
// barre d'erreur de la fenêtre de `contexte`. Ne lève jamais rien.
QCoro::Task<bool> ouvrirLienCarte(QWidget *contexte, plateforme::Lanceur &lanceur, QUrl lien);

