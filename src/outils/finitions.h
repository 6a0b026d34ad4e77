#pragma once
// Les codes de finition d'un élément : le libellé de leur puce de choix et le libellé court,
// en minuscules, des résumés d'une ligne.

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// Les huit finitions (code, libellé de la puce), dans l'ordre où les puces les montrent.
const QList<std::pair<QString, QString>> &choixFinitions();

// Code vers libellé court. Un code absent se montre tel quel : voir libelleCourtFinition.
const QHash<QString, QString> &libellesFinitions();

// Le libellé court d'un code ; le code lui-même quand la table ne le connaît pas.
QString libelleCourtFinition(const QString &code);
