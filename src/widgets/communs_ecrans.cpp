/*
 * Gives screens a refresh button and shortcut that run the same reload function, and a search
 * field that waits for typing to pause. actionActualiser installs the shortcut itself, so its
 * callers need no separate raccourciActualiser call. The field does no searching: it emits
 * rechercheDemandee, from its timer or at once when cleared.
 */
#include "widgets/communs_ecrans.h"

#include "theme.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

QToolButton *actionActualiser(QWidget *ecran, FondEnTete fond, std::function<void()> recharger)
{
    const bool bleu = fond == FondEnTete::bleu;
    auto *bouton = boutonIcone(QStringLiteral("refresh"), bleu ? QColor(Qt::white) : couleurs::primaire,
                               QStringLiteral("Actualiser"));
    bouton->setObjectName(QStringLiteral("actualiser"));
    if (bleu) {
        bouton->setFixedSize(44, 44);
        bouton->setCursor(Qt::PointingHandCursor);
    } else {
        bouton->setAutoRaise(true);
    }
    // Ni geste de tirage sur le bureau : F5 relit l'écran comme le bouton.
    QObject::connect(bouton, &QToolButton::clicked, ecran, recharger);
    // Moved only here, after the click connection has taken its own copy.
    raccourciActualiser(ecran, std::move(recharger));
    return bouton;
}

void raccourciActualiser(QWidget *ecran, std::function<void()> recharger)
{
    auto *f5 = new QShortcut(QKeySequence::Refresh, ecran);
    // Fires only while focus is in ecran or one of its children, so screens sharing a window don't
    // compete for the key.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(f5, &QShortcut::activated, ecran, std::move(recharger));
}

RechercheDifferee::RechercheDifferee(const QString &invite, QWidget *parent)
    : QLineEdit(parent), _minuterie(new QTimer(this))
{
    setPlaceholderText(invite);
    setAccessibleName(invite);
    setInputMethodHints(Qt::ImhNoPredictiveText);
    addAction(iconeOrvane(QStringLiteral("search"), couleurs::texteGris), QLineEdit::LeadingPosition);
    _effacer = addAction(iconeOrvane(QStringLiteral("close"), couleurs::texteGris), QLineEdit::TrailingPosition);
    _effacer->setToolTip(QStringLiteral("Effacer"));
    _effacer->setText(QStringLiteral("Effacer"));
    _effacer->setVisible(false);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &texte) { _effacer->setVisible(!texte.isEmpty()); });
    // Seules les frappes comptent : un texte posé par le code ne relance rien.
    connect(this, &QLineEdit::textEdited, _minuterie, qOverload<>(&QTimer::start));
    connect(_effacer, &QAction::triggered, this, [this] {
        // Drops the pending request, which would otherwise repeat the one below; clear() emits
        // textChanged but not textEdited, so nothing rearms the timer.
        _minuterie->stop();
        clear();
        Q_EMIT rechercheDemandee();
    });
    _minuterie->setSingleShot(true);
    _minuterie->setInterval(pause);
    connect(_minuterie, &QTimer::timeout, this, &RechercheDifferee::rechercheDemandee);
}
