#pragma once
// Le choix d'une période du début à la fin, dans les bornes que donne l'écran : deux
// calendriers côte à côte (l'un sous l'autre à l'étroit), le texte d'aide au-dessus,
// « Annuler » et « Valider ». La fin ne précède jamais le début.

#include <QDate>
#include <QDialog>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QWidget;

// Une période de jours, les deux bouts compris.
struct PlageDates {
    QDate debut;
    QDate fin;

    bool operator==(const PlageDates &) const = default;
};

class DialoguePlageDates : public QDialog
{
    Q_OBJECT

public:
    DialoguePlageDates(const QString &aide, QDate premier, QDate dernier, PlageDates initiale,
                       QWidget *parent = nullptr);

    PlageDates plage() const;
    // Pose la période comme si l'utilisateur avait touché ces deux jours.
    void choisir(QDate debut, QDate fin);

    QCalendarWidget *calendrierDebut() const { return _debut; }
    QCalendarWidget *calendrierFin() const { return _fin; }
    QPushButton *boutonValider() const { return _valider; }
    QPushButton *boutonAnnuler() const { return _annuler; }

private:
    void _resumer();

    QCalendarWidget *_debut;
    QCalendarWidget *_fin;
    QLabel *_resume;
    QPushButton *_valider;
    QPushButton *_annuler;
};

// Ouvre le choix dans la fenêtre de `contexte` ; rend la période validée, aucune quand il
// est fermé autrement.
QCoro::Task<std::optional<PlageDates>> choisirPlageDates(QWidget *contexte, QString aide, QDate premier,
                                                        QDate dernier, PlageDates initiale);
