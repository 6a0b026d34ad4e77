#pragma once
// Les articles de stock tels que le client les lit.

#include "serveur_local/atelier.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace serveur_local {

QJsonObject articleCourtJson(const QJsonObject &article);
QJsonObject articleJson(const Atelier &a, const QJsonObject &article);
// État d'un article d'après son stock et son seuil : "ok", "sous_seuil" ou "a_commander".
QString etatArticle(const QJsonObject &article);

// Un mouvement du journal ; son coût unitaire seulement pour qui voit les coûts.
QJsonObject mouvementJson(const Atelier &a, const QJsonObject &mouvement, bool voitCouts);
// Une pièce fournisseur, ses lignes complétées par l'article rapproché.
QJsonObject pieceJson(const Atelier &a, const QJsonObject &piece);

} // namespace serveur_local
