#pragma once
// Le dépôt de la photo (ou du scan) du BAT signé par le client, dans le cadre d'action de la
// fiche d'un travail qui attend cette signature.

#include "api/modeles/travail.h"
#include "services.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class DepotBat : public QWidget
{
    Q_OBJECT

public:
    // `recharger` relit le travail de la fiche ; attendu après chaque dépôt réussi.
    DepotBat(Services services, const modeles::Travail &travail, std::function<QCoro::Task<>()> recharger,
             QWidget *parent = nullptr);

    // Les extensions acceptées, en minuscules.
    static const QStringList extensions;
    static inline const QString texteExtensionRefusee =
        QStringLiteral("Choisissez un PDF ou une image (JPG, PNG, WEBP).");
    // La ligne grise : ce qui est déjà déposé, ou ce qu'il faut déposer.
    static QString texteEtat(const modeles::Travail &travail);

    // Le travail relu par la fiche : la ligne grise suit, la note tapée et l'envoi en cours restent.
    void maj(const modeles::Travail &travail);

    QLabel *ligne() const { return _ligne; }
    QLineEdit *note() const { return _note; }
    QPushButton *bouton() const { return _bouton; }
    QProgressBar *progression() const { return _progression; }
    bool occupe() const { return _occupe; }

private:
    void _actualiser();
    static QCoro::Task<> _fichier(QPointer<DepotBat> depot);
    static QCoro::Task<> _envoyer(QPointer<DepotBat> depot, QByteArray octets, QString nom);

    Services _services;
    qint64 _travail;
    std::function<QCoro::Task<>()> _recharger;
    QLabel *_ligne;
    QLineEdit *_note;
    QPushButton *_bouton;
    QProgressBar *_progression;
    bool _occupe = false;
};
