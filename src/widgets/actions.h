#pragma once
// Les actions du flux : le serveur dit quelles actions l'utilisateur peut prendre sur un
// travail et vers quelles étapes il peut revenir ; le client ne décide jamais d'une transition.
// executerAction lance une action (directement, ou après la feuille de saisie FeuilleAction),
// revenirEnArriere ramène le travail à une étape antérieure par la feuille FeuilleRetour.
// Après un succès, le signal d'actualisation part et l'équipe en est avertie.

#include "api/corps.h"
#include "api/modeles/travail.h"
#include "services.h"
#include "widgets/communs.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

class Alerte;
class ChampDecore;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

inline const QString texteEtapeMiseAJour = QStringLiteral("Étape mise à jour pour toute l’équipe");
inline const QString texteMontantInvalide =
    QStringLiteral("Montant invalide : saisissez un nombre, par exemple 2450 ou 2450,500.");

// Les textes propres à un écran, à la place de ceux de la feuille ; absents, ceux de la feuille.
struct TextesFeuille {
    std::optional<QString> titre = {};        // sinon le libellé de l'action, en minuscules
    std::optional<QString> aide = {};         // sinon aideAction
    std::optional<QString> libelleChamp = {}; // libellé du commentaire
    std::optional<QString> exemple = {};      // exemple du commentaire
    std::optional<QString> bouton = {};       // sinon le libellé de l'action
};

// Les options d'executerAction.
struct OptionsAction {
    bool feuille = false; // ouvre la feuille même quand rien n'est à recueillir
    TextesFeuille textes = {};
};

// Vrai quand l'action a des champs, un commentaire obligatoire ou un style autre que « primaire ».
bool demandeSaisie(const modeles::ActionFlux &action);

// Le paragraphe d'aide de la feuille pour un code d'action ; aucun pour les autres codes.
std::optional<QString> aideAction(const QString &code, const modeles::Travail &travail);

// Lance une action sur un travail depuis l'écran `contexte`. Rend le travail à jour, ou rien
// quand l'action est bloquée, a échoué ou que la feuille a été fermée. Ne lève jamais rien.
QCoro::Task<std::optional<modeles::Travail>> executerAction(QWidget *contexte, Services services,
                                                            modeles::Travail travail,
                                                            modeles::ActionFlux action,
                                                            OptionsAction options = {});

// Ramène le travail à une étape antérieure, choisie dans la feuille ; rend le travail à jour
// ou rien. Ne lève jamais rien.
QCoro::Task<std::optional<modeles::Travail>> revenirEnArriere(QWidget *contexte, Services services,
                                                              modeles::Travail travail);

// ---------------------------------------------------------------------------
// Vocabulaire des champs d'une action

enum class GenreChamp { texte, texteLong, date, montant };

struct ChampAction {
    QString cle;
    QString libelle;
    GenreChamp genre = GenreChamp::texte;
    bool obligatoire = false; // marque seulement : la feuille ne le vérifie pas
};

// Le genre se lit à la fin de la clé, « _date » d'abord, puis « _montant_ht » ; une clé
// inconnue est un texte d'une ligne sous son propre nom.
ChampAction champAction(const QString &cle);
// Les champs que montre la feuille, dans l'ordre de l'action : sans le droit de voir les
// montants, aucun champ de montant.
QList<ChampAction> champsMontres(const modeles::ActionFlux &action, bool voirMontants);

// ---------------------------------------------------------------------------
// Feuilles

// La feuille de saisie d'une action : son titre, son aide, ses champs, le commentaire.
class FeuilleAction : public ContenuFeuille
{
    Q_OBJECT

public:
    FeuilleAction(modeles::Travail travail, modeles::ActionFlux action, Services services,
                  TextesFeuille textes = {}, QWidget *parent = nullptr);

    const modeles::ActionFlux &action() const { return _action; }
    QLabel *titre() const { return _titre; }
    // Le paragraphe d'aide ; aucun quand la feuille n'en a pas.
    QLabel *aide() const { return _aide; }
    bool legende() const { return _legende; }
    // Les clés des champs montrés, dans leur ordre.
    QStringList cles() const;
    // Le champ décoré d'une clé montrée ; aucun sinon.
    QWidget *champ(const QString &cle) const;
    // L'éditeur de texte d'un champ de texte ou de montant ; aucun pour les dates.
    QWidget *editeur(const QString &cle) const;
    std::optional<QDate> date(const QString &cle) const;
    // Comme un jour choisi dans le calendrier.
    void choisirDate(const QString &cle, const QDate &jour);
    QPlainTextEdit *commentaire() const { return _commentaire; }
    ChampDecore *decorationCommentaire() const { return _decorationCommentaire; }

protected:
    void showEvent(QShowEvent *event) override;
    void _actualiser() override;

private:
    struct Champ;
    // Les données à envoyer ; aucune quand un montant est illisible.
    std::optional<Corps> _donnees() const;
    static QCoro::Task<> _confirmer(QPointer<FeuilleAction> feuille);

    modeles::Travail _travail;
    modeles::ActionFlux _action;
    Services _services;
    TextesFeuille _textes;
    QList<std::shared_ptr<Champ>> _champs;
    QLabel *_titre;
    QLabel *_aide = nullptr;
    bool _legende = false;
    QPlainTextEdit *_commentaire;
    ChampDecore *_decorationCommentaire;
    bool _focusDonne = false;
};

// Le choix d'une étape de la feuille de retour : le numéro et le libellé, l'origine du
// travail et les raisons qui la bloquent.
class ChoixEtape;

// La feuille qui ramène un travail à une étape antérieure.
class FeuilleRetour : public ContenuFeuille
{
    Q_OBJECT

public:
    FeuilleRetour(modeles::Travail travail, Services services, QWidget *parent = nullptr);

    // L'étape choisie à l'ouverture : parmi les étapes possibles, la première d'où vient le
    // travail, sinon la première ; aucune quand toutes sont bloquées.
    static std::optional<qsizetype> preselection(const QList<modeles::EtapePrecedente> &retours);

    std::optional<qsizetype> choisie() const { return _choisie; }
    QList<QWidget *> choix() const;
    void choisir(qsizetype index);
    QPlainTextEdit *motif() const { return _motif; }
    QLabel *legendeEtape() const { return _legendeEtape; }

protected:
    void _actualiser() override;

private:
    static QCoro::Task<> _confirmer(QPointer<FeuilleRetour> feuille);

    modeles::Travail _travail;
    Services _services;
    std::optional<qsizetype> _choisie;
    QList<ChoixEtape *> _choix;
    QLabel *_legendeEtape;
    QPlainTextEdit *_motif;
};
