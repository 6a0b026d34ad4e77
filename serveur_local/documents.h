#pragma once
// Documents que le serveur fabrique : PDF de texte (QPdfWriter, police Jost), classeur XLSX
// (libxlsxwriter), CSV, et contenus d'exemple (image PNG, son WAV) pour les fichiers de l'atelier.
// Un document qui ne peut être fabriqué lève ErreurHttp 500.

#include "serveur_local/atelier.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace serveur_local {

namespace documents {

// PDF A4 : un titre puis des lignes de texte, sur autant de pages qu'il faut.
// Demande une QGuiApplication (la plateforme offscreen suffit).
QByteArray pdf(const QString &titre, const QStringList &lignes);
// Classeur d'une feuille ; une cellule double devient un nombre, toute autre valeur un texte.
QByteArray xlsx(const QString &feuille, const QList<QVariantList> &lignes);
// CSV en UTF-8 avec BOM et point-virgule, tel que l'ouvre un tableur réglé en français.
QByteArray csv(const QList<QStringList> &lignes);
// Image unie avec une bande, en PNG.
QByteArray png(int largeur, int hauteur);
// Une seconde et demie de la note la, en WAV.
QByteArray wav();

// Type MIME d'après l'extension du nom.
QByteArray typeMime(const QString &nomFichier);
// Contenu d'exemple d'un fichier d'après son extension.
Fichier exemple(const QString &nomFichier);

} // namespace documents

} // namespace serveur_local
