#pragma once
// Le formulaire d'un magasin de la banque, en création ou en modification : une page à lui,
// qui se ferme avec le Magasin enregistré, sans valeur quand on revient en arrière.

#include "api/modeles/magasins.h"
#include "api/modeles/utilisateurs.h"
#include "ecrans/magasins.h"
#include "services.h"

#include "api/corps.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
template<typename T>
class BoutonsChoix;

// Les 24 gouvernorats offerts, dans leur ordre.
const QStringList &gouvernorats();

class FormulaireMagasin : public QWidget
{
    Q_OBJECT

public:
    FormulaireMagasin(Services services, std::optional<modeles::Magasin> magasin, QStringList enseignes,
                      QWidget *parent = nullptr);

    // Ce que les champs tiennent, prêt à envoyer ; la position déjà lue.
    struct Saisie {
        QMap<QString, QString> textes; // les six textes, tels que tapés
        QString format;
        QString gouvernorat;
        std::optional<qint64> client;
        std::optional<modeles::Position> position;
    };
    // Le corps envoyé, chaque clé à chaque envoi, dans l'ordre de la fiche.
    static Corps corps(const Saisie &saisie);

    bool creation() const { return !_magasin; }
    bool occupe() const { return _occupe; }
    const QString &format() const { return _format; }
    const QString &gouvernorat() const { return _gouvernorat; }
    std::optional<qint64> client() const { return _client; }

    QLineEdit *champ(const QString &cle) const;
    QPlainTextEdit *champLong(const QString &cle) const;
    QLineEdit *champPosition() const { return _position; }
    QComboBox *listeClients() const { return _clientsListe; }
    QComboBox *listeGouvernorats() const { return _gouvernoratsListe; }
    BoutonsChoix<QString> *pucesEnseignes() const { return _pucesEnseignes; }
    BoutonsChoix<QString> *pucesFormats() const { return _pucesFormats; }
    QPushButton *boutonEnregistrer() const { return _bouton; }

    // Les six clés de texte, dans leur ordre.
    static const QStringList &clesTextes();

private:
    QString _texte(const QString &cle) const;
    void _remplirClients();
    void _choisirClient(int rang);
    void _marquerEnseigne();
    void _definirOccupe(bool occupe);
    void _enregistrer();
    static QCoro::Task<> _chargerClients(QPointer<FormulaireMagasin> formulaire);
    static QCoro::Task<> _envoyer(QPointer<FormulaireMagasin> formulaire, Corps corps);

    Services _services;
    std::optional<modeles::Magasin> _magasin;
    QStringList _enseignes;
    QString _format;
    QString _gouvernorat;
    std::optional<qint64> _client;
    std::optional<QList<modeles::Client>> _clients;
    bool _occupe = false;

    QMap<QString, QLineEdit *> _lignes;
    QMap<QString, QPlainTextEdit *> _longs;
    QLineEdit *_position;
    QComboBox *_clientsListe;
    QComboBox *_gouvernoratsListe;
    BoutonsChoix<QString> *_pucesEnseignes;
    BoutonsChoix<QString> *_pucesFormats;
    QPushButton *_bouton;
};
