#pragma once
// L'inventaire de plusieurs articles sur une page : chaque stock compté part dans l'ordre de
// la liste, une requête après l'autre ; les articles laissés vides ne changent pas.

#include "api/modeles/stock.h"
#include "services.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class ChampNombre;
class QLineEdit;
class QPushButton;

// Un compte à envoyer : l'article et la valeur comptée.
struct CompteInventaire {
    modeles::ArticleStock article;
    double compte = 0;
};

class EcranInventaire : public QWidget
{
    Q_OBJECT

public:
    EcranInventaire(Services services, QList<modeles::ArticleStock> articles, QWidget *parent = nullptr);
    ~EcranInventaire() override;

    // Les comptes lisibles et positifs, dans l'ordre de la liste donnée.
    QList<CompteInventaire> saisis() const;
    bool occupe() const { return _occupe; }

    ChampNombre *champ(qint64 article) const { return _comptes.value(article); }
    QLineEdit *note() const { return _note; }
    QPushButton *bouton() const { return _bouton; }

    // Comme le bouton.
    void enregistrer();

private:
    struct Envoi;
    void _actualiser();
    static QCoro::Task<> _envoyer(std::shared_ptr<Envoi> envoi);

    Services _services;
    QList<modeles::ArticleStock> _articles;
    QHash<qint64, ChampNombre *> _comptes;
    QLineEdit *_note = nullptr;
    QPushButton *_bouton = nullptr;
    bool _occupe = false;
};
