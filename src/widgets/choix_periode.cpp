/*
 * Lets the user pick a date range from two calendars, "du" and "au", in one dialog. Changing one
 * calendar pushes the other when the two would cross, and the summary line follows.
 * choisirPlageDates opens the dialog, waits for it, and returns the range, or nothing if it was
 * cancelled or destroyed.
 */
#include "widgets/choix_periode.h"

#include "bureau.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

// Expects premier not to be after dernier, as clamp requires. With a range ending on 31 December
// 2025, a jour of 15 February 2026 becomes 31 December 2025. The calendar has no parent until a
// layout takes it.
QCalendarWidget *calendrier(QDate premier, QDate dernier, QDate jour)
{
    auto *c = new QCalendarWidget;
    c->setLocale(QLocale(QLocale::French, QLocale::France));
    c->setFirstDayOfWeek(Qt::Monday);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c->setGridVisible(false);
    c->setDateRange(premier, dernier);
    c->setSelectedDate(std::clamp(jour, premier, dernier));
    return c;
}

// Returns a box without a parent; it takes the calendar and is itself taken by the dialog's
// layout.
QWidget *colonneTitree(const QString &titre, QCalendarWidget *c)
{
    auto *boite = new QWidget;
    auto *colonne = new QVBoxLayout(boite);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);
    QLabel *legende = texteSimple(titre, 13, QFont::Medium, couleurs::texteGris, false);
    colonne->addWidget(legende);
    colonne->addWidget(c);
    return boite;
}

} // namespace

// The calendars receive their dates here, before the signals that tie them together are connected,
// so initiale should already have its start no later than its end.
DialoguePlageDates::DialoguePlageDates(const QString &aide, QDate premier, QDate dernier, PlageDates initiale,
                                       QWidget *parent)
    : QDialog(parent), _debut(calendrier(premier, dernier, initiale.debut)),
      _fin(calendrier(premier, dernier, initiale.fin)), _resume(texteSimple({}, 15, QFont::Medium)),
      _valider(boutonRempli(QStringLiteral("Valider"))), _annuler(boutonContour(QStringLiteral("Annuler")))
{
    setObjectName(QStringLiteral("dialoguePlageDates"));
    setWindowTitle(aide);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 20, 20, 20);
    colonne->setSpacing(12);
    colonne->addWidget(texteSimple(aide, 15, QFont::Normal, couleurs::texteGris));
    colonne->addWidget(_resume);

    // Côte à côte au bureau, l'un sous l'autre à l'étroit.
    const bool large = ModeBureau::de(parent);
    auto *calendriers = new QBoxLayout(large ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    calendriers->setSpacing(16);
    calendriers->addWidget(colonneTitree(QStringLiteral("du"), _debut));
    calendriers->addWidget(colonneTitree(QStringLiteral("au"), _fin));
    colonne->addLayout(calendriers);

    auto *boutons = new QHBoxLayout;
    boutons->setSpacing(8);
    boutons->addStretch(1);
    boutons->addWidget(_annuler);
    boutons->addWidget(_valider);
    colonne->addLayout(boutons);

    // La fin suit le début qui la dépasse, et inversement.
    connect(_debut, &QCalendarWidget::selectionChanged, this, [this] {
        // With 1 to 5 March, choosing the 10th as the start moves the end to the 10th. That
        // triggers the other handler, whose strict test finds two equal dates and changes nothing,
        // so the exchange stops there.
        if (_fin->selectedDate() < _debut->selectedDate())
            _fin->setSelectedDate(_debut->selectedDate());
        _resumer();
    });
    connect(_fin, &QCalendarWidget::selectionChanged, this, [this] {
        // The mirror case: with 10 to 20 March, choosing the 5th as the end brings the start back
        // to the 5th.
        if (_debut->selectedDate() > _fin->selectedDate())
            _debut->setSelectedDate(_fin->selectedDate());
        _resumer();
    });
    connect(_valider, &QPushButton::clicked, this, &QDialog::accept);
    connect(_annuler, &QPushButton::clicked, this, &QDialog::reject);
    // The first summary is written by hand, as the initial dates were set before the signals were
    // connected.
    _resumer();
    _valider->setDefault(true);
}

PlageDates DialoguePlageDates::plage() const
{
    return {_debut->selectedDate(), _fin->selectedDate()};
}

// Both changes go through the handlers. From 1 to 5 March, asking for 10 to 20 first gives 10 to
// 10, then 10 to 20. If debut is after fin, the second call wins: 20 then 10 ends as 10 to 10.
void DialoguePlageDates::choisir(QDate debut, QDate fin)
{
    _debut->setSelectedDate(debut);
    _fin->setSelectedDate(fin);
}

void DialoguePlageDates::_resumer()
{
    const PlageDates p = plage();
    _resume->setText(QStringLiteral("du ") + p.debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" au ")
                     + p.fin.toString(QStringLiteral("dd/MM/yyyy")));
}

// The text and dates are taken by value, so they live in the coroutine during the wait. contexte
// is used before the wait and not after it.
QCoro::Task<std::optional<PlageDates>> choisirPlageDates(QWidget *contexte, QString aide, QDate premier,
                                                        QDate dernier, PlageDates initiale)
{
    QPointer<DialoguePlageDates> dialogue = new DialoguePlageDates(aide, premier, dernier, initiale, contexte);
    // The dialog must survive its closing, since its range is read afterwards; it is released by
    // hand below.
    dialogue->setAttribute(Qt::WA_DeleteOnClose, false);
    const int resultat = co_await ouvrirDialogue(dialogue);
    // The dialog is a child of contexte and can be destroyed with it during the wait; this is
    // treated as a cancellation.
    if (!dialogue)
        co_return std::nullopt;
    // The range is copied and the dialog released before the result is tested, so acceptance and
    // cancellation free it alike.
    const PlageDates plage = dialogue->plage();
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return std::nullopt;
    co_return plage;
}
