#pragma once
// D'où viennent les nouvelles photos d'un écran : au bureau, toujours de la galerie, c'est-à-dire
// du choix de plusieurs fichiers d'images.

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

enum class SourcePhoto { galerie };

// La source d'une nouvelle photo pour le sélecteur d'images, aucune quand l'utilisateur
// renonce. Au bureau, la galerie, tout de suite, sans rien demander.
QCoro::Task<std::optional<SourcePhoto>> choisirSourcePhoto(QWidget *contexte);
