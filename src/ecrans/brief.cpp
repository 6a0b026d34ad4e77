/*
 * Shows the brief of one travail and carries out decisions on it, either for the whole brief or
 * for one point de vente at a time. EcranBrief reads the travail through its Chargeur, and
 * _contenu turns each reading into views, keeping the scroll area and BAT preview while rebuilding
 * the rest. Clicks start static coroutines that hold the screen by QPointer and copy the travail
 * they act on, because the screen can close while a reply is awaited. Two fields tie the paths
 * together: _occupe disables the decision buttons during a direct send, and _remplacements stops a
 * slower read from covering a newer decision. A decision that settles the brief replaces the
 * loader page with a Resultat page, whose button closes the screen.
 */
#include "ecrans/brief.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/travail.h"
#include "outils/format.h"
#include "push.h"
#include "theme.h"
#include "widgets/actions.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/documents_brief.h"
#include "widgets/en_place.h"
#include "widgets/image_protegee.h"
#include "widgets/navigateur.h"
#include "widgets/sections_travail.h"
#include "widgets/sections_travail_p.h"
#include "widgets/texte_extensible.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using modeles::PointDeVente;
using modeles::Travail;
using sectionsTravail::gris;

namespace {

// These codes are the keys given to travail.action(). The code for approval also serves as the
// test for whether the screen offers decisions at all.
const QString codeApprouver = QStringLiteral("approuver_brief");
const QString codeRenvoyer = QStringLiteral("renvoyer_brief");
const QString codeRefuser = QStringLiteral("refuser_brief");

// Values sent for a single point de vente. Cancelling is not a separate call: it sends
// "en_attente" like any other decision.
const QString decisionApprouve = QStringLiteral("approuve");
const QString decisionACorriger = QStringLiteral("a_corriger");
const QString decisionEnAttente = QStringLiteral("en_attente");

// Kept without final punctuation because each user continues it: finManque adds either a full stop
// or the shortage, and _approuve adds a full stop and another sentence.
const QString productionPrevenue = QStringLiteral("La production est prévenue");

// Un bouton à contour dans le ton rouge, texte et bordure ; inactif, il garde l'allure commune.
void rougir(QPushButton *bouton)
{
    // One arg() call fills both places, since Qt replaces every occurrence of the lowest-numbered
    // marker.
    bouton->setStyleSheet(QStringLiteral("QPushButton:enabled { color: %1; border-color: %1; }").arg(couleurs::rouge.name()));
}

// « , avec le manque de A, B. » ou « . » : la fin des phrases qui préviennent la production.
QString finManque(const QStringList &manque)
{
    return manque.isEmpty() ? QStringLiteral(".")
                            : QStringLiteral(", avec le manque de ") + manque.join(QStringLiteral(", ")) + u'.';
}

// Le brief se décide point par point : le drapeau et au moins un point de vente.
bool parPoint(const Travail &travail)
{
    // With the flag set but an empty list, the brief is handled as a whole. There would be no
    // point to carry a decision line, and the approval button would otherwise depend on the
    // action's blocages.
    return travail.par_point_de_vente && !travail.points_de_vente.isEmpty();
}

// Le nom de l'infographiste, ou le mot qui le remplace (avec sa majuscule selon la phrase).
QString infographie(const Travail &travail, const QString &aDefaut)
{
    return travail.infographiste ? travail.infographiste->nom : aDefaut;
}

QString commercial(const Travail &travail)
{
    return travail.commercial ? travail.commercial->nom : QStringLiteral("Le commercial");
}

// ---------------------------------------------------------------------------
// L'en-tête du travail : titre, client et échéance, envoi du brief et BAT validé.

class Intro : public QFrame
{
public:
    // Holds no state worth keeping, so _contenu builds a new one for each reading.
    explicit Intro(const Travail &travail)
    {
        setObjectName(QStringLiteral("intro"));
        // The selector names this one frame, so the white background does not cascade to the
        // labels and tag inside it.
        setStyleSheet(QStringLiteral("QFrame#intro { background: white; }"));
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(16, 14, 16, 14);
        colonne->setSpacing(4);

        auto *premiere = new QHBoxLayout;
        premiere->setSpacing(8);
        QLabel *titre = texteSimple(travail.titre, 20, QFont::Medium);
        titre->setObjectName(QStringLiteral("titre"));
        premiere->addWidget(titre, 1);
        // The tag needs a priority above 1 and a known step number no higher than 11. Priority 2
        // at step 11 shows it; the same priority at step 12, or with no step number, does not.
        if (travail.priorite > 1 && travail.numero_etape && *travail.numero_etape <= 11) {
            auto *urgent = new Etiquette(QStringLiteral("urgent"), TonEtiquette::danger);
            urgent->setObjectName(QStringLiteral("urgent"));
            premiere->addWidget(urgent, 0, Qt::AlignTop);
        }
        colonne->addLayout(premiere);

        // Parts are collected before joining so that an absent name or date leaves no stray
        // separator.
        QStringList client;
        if (!travail.client.nom.isEmpty())
            client.append(travail.client.nom);
        // The pose date wins over the delivery date. If a pose is required but has no date yet,
        // the test fails and the delivery date is used when there is one, so at most one of the
        // two appears.
        if (travail.pose_requise && travail.date_pose)
            client.append(QStringLiteral("pose prévue ") + Format::rendezVous(*travail.date_pose));
        else if (travail.date_livraison)
            client.append(QStringLiteral("livraison ") + Format::jour(*travail.date_livraison));
        QLabel *ligneClient = gris(client.join(QStringLiteral(" · ")));
        ligneClient->setObjectName(QStringLiteral("client"));
        colonne->addWidget(ligneClient);

        const QString suivi = ligneSuivi(travail);
        QLabel *ligneSuiviVue = gris(suivi, 13);
        ligneSuiviVue->setObjectName(QStringLiteral("suivi"));
        ligneSuiviVue->setVisible(!suivi.isEmpty());
        colonne->addWidget(ligneSuiviVue);
    }

    // Yields zero, one or two parts: the latest sending of the brief and the validated BAT. With
    // neither, the result is an empty string, which the constructor uses to hide the line.
    static QString ligneSuivi(const Travail &travail)
    {
        // L'envoi le plus récent qui soit daté ; à date égale, le premier de l'historique.
        const modeles::Evenement *envoi = nullptr;
        for (const modeles::Evenement &evenement : travail.historique) {
            // Undated events are dropped here, which is what allows the date to be dereferenced in
            // the comparison and in the text below. The pointer kept in envoi refers into
            // travail.historique, so the list must not change during this function.
            if (evenement.type != u"transition" || evenement.statut_apres != u"brief_a_approuver" || !evenement.date)
                continue;
            if (!envoi || *evenement.date > *envoi->date)
                envoi = &evenement;
        }
        QStringList parties;
        if (envoi)
            parties.append(QStringLiteral("Brief envoyé")
                           + (envoi->auteur ? QStringLiteral(" par ") + envoi->auteur->nom : QString()) + u' '
                           + Format::relatif(*envoi->date));
        // Looks at the last BAT alone. If version 2 was validated and an undecided version 3
        // followed, nothing is said about version 2.
        const std::optional<modeles::Bat> bat = travail.dernierBat();
        if (bat && bat->decision == u"valide")
            parties.append(QStringLiteral("BAT v") + QString::number(bat->version) + QStringLiteral(" validé par le client"));
        return parties.join(QStringLiteral(" · "));
    }
};

// Une boîte au rapport 4:3, qui suit sa largeur.
class BoiteQuatreTiers : public QWidget
{
public:
    // Zero margins make the 4:3 ratio apply to the content itself and not to a padded area around
    // it.
    explicit BoiteQuatreTiers(QWidget *contenu)
    {
        auto *disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(contenu);
        QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politique.setHeightForWidth(true);
        setSizePolicy(politique);
    }

    bool hasHeightForWidth() const override { return true; }
    // Integer arithmetic rounds down: a width of 400 gives 300, and 401 gives 1203 / 4, also 300.
    // The size hint below follows the same ratio.
    int heightForWidth(int largeur) const override { return largeur * 3 / 4; }
    QSize sizeHint() const override { return {400, 300}; }
};

// L'aperçu du dernier BAT : l'image entière, ou le nom du fichier sous une icône PDF.
// Relu, il garde l'image encore en lecture et le bouton du même fichier, avec son téléchargement.
class ApercuBat : public QWidget
{
public:
    // Creates just the titled section. Everything under the title is put there by maj, which has
    // to run before the preview has anything to show.
    explicit ApercuBat(Services services)
        : _services(services), _section(new Section(QStringLiteral("bat"), {}))
    {
        setObjectName(QStringLiteral("apercuBat"));
        auto *disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(_section);
    }

    // Runs at each reading of the travail. It collects the views wanted now, reusing the image and
    // button when they still match the BAT, then places them after the section title, hence the
    // index 1.
    void maj(const Travail &travail)
    {
        QList<QWidget *> enfants;
        const std::optional<modeles::Bat> bat = travail.dernierBat();
        // The title is reset as well, because an earlier reading may have left a version number in
        // it.
        if (!bat) {
            _section->titre()->setText(QStringLiteral("bat"));
            enfants.append(gris(QStringLiteral("Aucun BAT déposé.")));
            placerVues(_section->colonne(), 1, enfants);
            return;
        }
        _section->titre()->setText(QStringLiteral("aperçu du bat · v") + QString::number(bat->version));
        if (!bat->estImage()) {
            enfants.append(_boiteFichier(*bat));
        } else {
            // Une lecture manquée repart avec une image neuve ; l'image lue vient du cache.
            if (!_image || _image->chemin() != bat->url || _image->etat() == ImageProtegee::Etat::echec) {
                // Image and box are created as a pair: putting the image in the box's layout makes
                // the box its parent, so deleting the box deletes the image too. Replacing one
                // without the other would leave the box showing the wrong file.
                _image = new ImageProtegee(*_services.orvane, bat->url, ImageProtegee::Ajustement::contenir,
                                           QStringLiteral("Aperçu du BAT"));
                _image->setObjectName(QStringLiteral("imageBat"));
                _boiteImage = new BoiteQuatreTiers(_image);
            }
            enfants.append(_boiteImage);
        }
        // The url alone decides. A changed decision or version under the same url is passed to the
        // existing button; another url gets a new button.
        if (_bouton && _bouton->bat().url == bat->url)
            _bouton->maj(*bat);
        else
            _bouton = new BoutonBat(_services, *bat);
        enfants.append(_bouton);
        placerVues(_section->colonne(), 1, enfants);
    }

private:
    // Rebuilt at each call, unlike the image, because it has nothing to load and no progress to
    // lose.
    static QWidget *_boiteFichier(const modeles::Bat &bat)
    {
        auto *boite = new QFrame;
        boite->setObjectName(QStringLiteral("fichierBat"));
        boite->setFixedHeight(120);
        boite->setStyleSheet(QStringLiteral("QFrame#fichierBat { background: %1; }").arg(couleurs::fondClair.name()));
        auto *centre = new QVBoxLayout(boite);
        centre->setAlignment(Qt::AlignCenter);
        auto *icone = new QLabel;
        icone->setPixmap(iconeOrvane(QStringLiteral("picture_as_pdf"), couleurs::primaire).pixmap(40, 40));
        icone->setAlignment(Qt::AlignCenter);
        centre->addWidget(icone);
        QLabel *nom = texteSimple(bat.nom_fichier, 14, QFont::Normal, couleurs::texteFonce);
        nom->setAlignment(Qt::AlignCenter);
        centre->addWidget(nom);
        return boite;
    }

    Services _services;
    Section *_section;
    // These three belong to the widget tree once placed, not to this class. A QPointer becomes
    // null when Qt deletes its widget, so the tests in maj then lead to a new one instead of a
    // dangling pointer.
    QPointer<ImageProtegee> _image;
    QPointer<QWidget> _boiteImage;
    QPointer<BoutonBat> _bouton;
};

// La ligne d'avancement des points de vente.
class AvancementPoints : public QLabel
{
public:
    // The text is computed once, at construction. A new count needs a new label, which
    // _panneauDecision creates with each panel.
    explicit AvancementPoints(const Travail &travail) : QLabel(ligne(travail))
    {
        setObjectName(QStringLiteral("avancement"));
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setFont(policeOrvane(14, QFont::Medium));
        teinter(this, couleurs::texteFonce);
    }

    // Points still waiting are in neither count but do belong to the total. With 5 points, 3
    // approved and 1 to correct, the line starts with "3 / ", ends with " · 1 à corriger", and the
    // fifth is the one undecided.
    static QString ligne(const Travail &travail)
    {
        const qsizetype n = travail.points_de_vente.size();
        qsizetype approuves = 0;
        qsizetype aCorriger = 0;
        for (const PointDeVente &point : travail.points_de_vente) {
            approuves += point.briefApprouve() ? 1 : 0;
            aCorriger += point.briefACorriger() ? 1 : 0;
        }
        // The agreement follows the total, not the approved count: 1 approved out of 3 still reads
        // "approuvés", while a total of 0 or 1 takes the singular.
        QString texte = QString::number(approuves) + QStringLiteral(" / ") + Format::pluriel(n, QStringLiteral("point"))
                        + QStringLiteral(" de vente ") + (n < 2 ? QStringLiteral("approuvé") : QStringLiteral("approuvés"));
        if (aCorriger > 0)
            texte += QStringLiteral(" · ") + QString::number(aCorriger) + QStringLiteral(" à corriger");
        return texte;
    }
};

// La ligne de décision d'un point de vente, au bout de son bloc d'éléments.
class DecisionPoint : public QWidget
{
public:
    // Offers two choices while the point waits for a decision; afterwards it states the outcome
    // and offers to cancel it. It sends nothing itself: the chosen value goes to decider, which
    // the screen connects to _deciderPoint.
    DecisionPoint(const PointDeVente &point, bool occupe, std::function<void(const QString &)> decider)
    {
        setObjectName(QStringLiteral("decisionPoint"));
        auto *rangee = new QHBoxLayout(this);
        rangee->setContentsMargins(0, 4, 0, 0);
        rangee->setSpacing(10);
        // The inner lambda copies decider and decision, because both must still exist at click
        // time, long after this constructor has returned.
        const auto brancher = [this, decider](QPushButton *bouton, const QString &decision, const char *nom) {
            bouton->setObjectName(QString::fromLatin1(nom));
            connect(bouton, &QPushButton::clicked, this, [decider, decision] { decider(decision); });
            _boutons.append(bouton);
        };
        if (point.briefEnAttente()) {
            QPushButton *approuver = boutonRempli(QStringLiteral("Approuver"));
            QPushButton *corriger = boutonContour(QStringLiteral("À corriger…"));
            brancher(approuver, decisionApprouve, "approuverPoint");
            brancher(corriger, decisionACorriger, "corrigerPoint");
            rangee->addWidget(approuver, 1);
            rangee->addWidget(corriger, 1);
        } else {
            // Whatever is neither waiting nor approved is worded as sent back. Author and date are
            // optional and added independently, so the sentence may have either, both or neither
            // before its full stop.
            QString etat = point.briefApprouve() ? QStringLiteral("Approuvé") : QStringLiteral("Renvoyé pour correction");
            if (point.brief_decide_par)
                etat += QStringLiteral(" par ") + point.brief_decide_par->nom;
            if (point.brief_decide_le)
                etat += u' ' + Format::relatif(*point.brief_decide_le);
            QLabel *libelle = gris(etat + u'.');
            libelle->setObjectName(QStringLiteral("etatPoint"));
            rangee->addWidget(libelle, 1);
            QPushButton *annuler = boutonTexte(QStringLiteral("Annuler la décision"));
            brancher(annuler, decisionEnAttente, "annulerDecision");
            rangee->addWidget(annuler);
        }
        // The list can be rebuilt while a decision is being sent. Starting disabled keeps a fresh
        // row from accepting a second click in the meantime.
        for (QPushButton *bouton : std::as_const(_boutons))
            bouton->setEnabled(!occupe);
    }

    // Lets the screen register the buttons in its own list, so that it can disable them together
    // with those of the panel.
    const QList<QPushButton *> &boutons() const { return _boutons; }

private:
    QList<QPushButton *> _boutons;
};

// La feuille d'une décision sur un point de vente : l'explication, le commentaire, l'envoi.
class FeuillePoint : public ContenuFeuille
{
public:
    // The initializer of _commentaire calls _corriger(), which reads _decision. Members are
    // initialized in declaration order, so _decision must stay declared before _commentaire;
    // swapping them would read a string not yet constructed.
    FeuillePoint(PointDeVente point, QString decision, const QString &explication, Orvane &orvane,
                 QWidget *parent = nullptr)
        : ContenuFeuille(parent), _point(std::move(point)), _decision(std::move(decision)), _orvane(orvane),
          _commentaire(new TexteExtensible(_corriger() ? 6 : 4, 6))
    {
        setObjectName(QStringLiteral("feuillePoint"));
        QLabel *titre = texteSimple((_corriger() ? QStringLiteral("à corriger") : QStringLiteral("approuver"))
                                  + QStringLiteral(" · ") + _point.nom,
                              22, QFont::Normal, couleurs::primaire);
        titre->setObjectName(QStringLiteral("titre"));
        colonne()->addWidget(titre);
        QLabel *aide = texteSimple(explication, 15, QFont::Normal, couleurs::texteFonce);
        aide->setObjectName(QStringLiteral("explication"));
        colonne()->addWidget(aide);
        if (_corriger())
            colonne()->addWidget(new LegendeObligatoire);

        _commentaire->setObjectName(QStringLiteral("commentaire"));
        colonne()->addWidget(decorationChamp(
            _commentaire, _corriger() ? QStringLiteral("Ce qu’il faut corriger") : QStringLiteral("Commentaire"),
            {.alignerEnHaut = true,
             .exemple = _corriger() ? QStringLiteral("Ex. : la vitrine mesure 210 cm de large")
                                    : QStringLiteral("Ex. : imprimer en priorité"),
             .obligatoire = _corriger()}));

        // Created without a label because _actualiser chooses it. The button is handed to
        // _terminer before the first _actualiser call, which reaches it through boutonConfirmer().
        QPushButton *confirmer = boutonRempli(QString());
        confirmer->setObjectName(QStringLiteral("confirmer"));
        _terminer(confirmer);
        connect(confirmer, &QPushButton::clicked, this, [this] { _confirmer(this); });
        // Re-evaluates the button at each keystroke, so a required comment enables it as soon as
        // it holds something other than spaces.
        connect(_commentaire, &QPlainTextEdit::textChanged, this, [this] { _actualiser(); });
        _actualiser();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // Only a correction takes the focus, since its comment is compulsory. The flag limits this
        // to the first showing, so that a later show event does not pull the focus away from where
        // the user put it.
        ContenuFeuille::showEvent(event);
        if (_focusDonne || !_corriger())
            return;
        _focusDonne = true;
        // Après la feuille, qui prend le focus en s'ouvrant.
        QTimer::singleShot(0, _commentaire, [c = _commentaire] { c->setFocus(Qt::OtherFocusReason); });
    }

    // Sets label and availability together from the current state, so it can be called after any
    // change.
    void _actualiser() override
    {
        boutonConfirmer()->setText(occupe() ? QStringLiteral("Enregistrement…")
                                            : _corriger() ? QStringLiteral("Renvoyer pour correction")
                                                          : QStringLiteral("Approuver"));
        // A comment made only of spaces or line breaks counts as missing. For an approval the
        // comment is optional and an empty field does not block the button.
        const bool manque = _corriger() && _commentaire->toPlainText().trimmed().isEmpty();
        boutonConfirmer()->setEnabled(!occupe() && !manque);
    }

private:
    bool _corriger() const { return _decision == decisionACorriger; }

    // Static, with a QPointer parameter copied into the coroutine frame: the sheet may be
    // destroyed during the wait, and a member coroutine would then go on using a dead this. On
    // success the sheet closes with the updated travail as its value, which _deciderPoint reads.
    static QCoro::Task<> _confirmer(QPointer<FeuillePoint> feuille)
    {
        // The occupied state is also checked here, so a second call during a send returns without
        // sending the decision twice.
        if (!feuille || feuille->occupe())
            co_return;
        feuille->_definirErreur(std::nullopt);
        feuille->_definirOccupe(true);
        try {
            // Le commentaire tel que tapé : la façade le nettoie et l'omet quand il est vide.
            const QString commentaire = feuille->_commentaire->toPlainText();
            const Travail travail =
                co_await feuille->_orvane.deciderBriefDuPoint(feuille->_point.id, feuille->_decision, commentaire);
            if (feuille)
                fermerFormulaire(feuille, QVariant::fromValue(travail));
        } catch (...) {
            // After a failure the sheet stays open with its text intact and becomes usable again,
            // so the user can resend without retyping the comment.
            if (feuille) {
                feuille->_definirOccupe(false);
                feuille->_definirErreur(messageErreur(std::current_exception()));
            }
        }
    }

    PointDeVente _point;
    QString _decision;
    // Held by reference and not owned: the object must outlive the sheet, including the time spent
    // waiting for a reply.
    Orvane &_orvane;
    QPlainTextEdit *_commentaire;
    // Set when the focus is first scheduled and not reset, so it covers the whole life of the
    // sheet.
    bool _focusDonne = false;
};

// Le résultat d'une décision, au centre de la page.
class Resultat : public QWidget
{
public:
    // Knows nothing of navigation: the caller passes what the button does. The equal stretches
    // above and below keep the block vertically centred whatever the length of the text.
    Resultat(const QString &titre, const QString &corps, std::function<void()> retour)
    {
        setObjectName(QStringLiteral("resultat"));
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(24, 24, 24, 24);
        colonne->setSpacing(12);
        colonne->addStretch(1);
        auto *icone = new QLabel;
        icone->setPixmap(iconeOrvane(QStringLiteral("check_circle"), couleurs::primaire).pixmap(56, 56));
        icone->setAlignment(Qt::AlignCenter);
        colonne->addWidget(icone);
        QLabel *vueTitre = texteSimple(titre, 22, QFont::Normal, couleurs::primaire);
        vueTitre->setObjectName(QStringLiteral("titreResultat"));
        vueTitre->setAlignment(Qt::AlignCenter);
        colonne->addWidget(vueTitre);
        QLabel *vueTexte = texteSimple(corps, 15, QFont::Normal, couleurs::texteFonce);
        vueTexte->setObjectName(QStringLiteral("texteResultat"));
        vueTexte->setAlignment(Qt::AlignCenter);
        colonne->addWidget(vueTexte);
        QPushButton *bouton = boutonRempli(QStringLiteral("Retour"));
        bouton->setObjectName(QStringLiteral("retour"));
        connect(bouton, &QPushButton::clicked, this, retour);
        colonne->addWidget(bouton, 0, Qt::AlignHCenter);
        colonne->addStretch(1);
    }
};

// Les textes de la feuille d'action de chaque décision sur tout le travail.
// `manque` : les articles que le stock ne couvre pas.
TextesFeuille textesDecision(const Travail &travail, const QString &code, const QStringList &manque)
{
    const QString infographiste = infographie(travail, QStringLiteral("L'infographie"));
    // The shortage changes two texts here. With A and B missing, the help ends in ", avec le
    // manque de A, B." and the example suggests ordering A, the first of the list; first() is
    // reached only when the list is not empty.
    if (code == codeApprouver)
        return {
            .titre = QStringLiteral("approuver le brief"),
            .aide = QStringLiteral("Le travail part en file d’impression. ") + productionPrevenue + finManque(manque),
            .libelleChamp = QStringLiteral("Commentaire"),
            .exemple = manque.isEmpty()
                           ? QStringLiteral("Ex. : imprimer en priorité")
                           : QStringLiteral("Ex. : commander ") + manque.first() + QStringLiteral(" avant l’impression"),
            .bouton = QStringLiteral("Confirmer l’approbation"),
        };
    // For a travail handled by points de vente, an extra sentence warns that this skips the
    // remaining decisions and leaves approved points as they are.
    if (code == codeRenvoyer)
        return {
            .titre = QStringLiteral("renvoyer pour correction"),
            .aide = QStringLiteral("Le brief retourne à ") + infographiste
                    + QStringLiteral(", qui reçoit une notification avec votre motif.")
                    + (travail.par_point_de_vente
                           ? QStringLiteral(" Sans attendre la décision sur chaque point de vente ; les points "
                                            "approuvés le restent.")
                           : QString()),
            .libelleChamp = QStringLiteral("Ce qu’il faut corriger"),
            .exemple = QStringLiteral("Ex. : le logo arrière doit être plus grand"),
            .bouton = QStringLiteral("Renvoyer à ") + infographiste,
        };
    // Serves as the default: any code other than the two above gets the refusal texts. A new
    // decision therefore needs its own branch before this one.
    return {
        .titre = QStringLiteral("refuser le brief"),
        .aide = QStringLiteral("Le travail retourne à ") + commercial(travail)
                + QStringLiteral(", qui revoit la demande avec le client."),
        .libelleChamp = QStringLiteral("Motif du refus"),
        .exemple = QStringLiteral("Ex. : le client veut changer de matière"),
        .bouton = QStringLiteral("Refuser le brief"),
    };
}

} // namespace

// ---------------------------------------------------------------------------

EcranBrief::EcranBrief(Services services, qint64 travail, QWidget *parent)
    : QWidget(parent), _services(services), _id(travail), _boutonBrief(new BoutonBrief(services, std::nullopt)),
      _corps(new QStackedLayout)
{
    // The document button was created without a travail, as none is loaded yet; _charger supplies
    // one after each reading.
    setObjectName(QStringLiteral("ecranBrief"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    // Le chargeur n'existe pas encore : le rechargement passe par son pointeur.
    auto *actualiser = actionActualiser(this, FondEnTete::clair, [this] {
        if (_chargeur && !_chargeur->chargement())
            _chargeur->recharger();
    });
    colonne->addWidget(new BarreDetail(QStringLiteral("approbation du brief"), std::nullopt, {actualiser, _boutonBrief}));

    colonne->addLayout(_corps, 1);
    // The loader gets two callbacks: one reads the travail, the other builds the view. The reload
    // argument is ignored because _contenu finds out for itself, from _vue, whether it is building
    // or updating.
    _chargeur = new Chargeur<Travail>([this] { return _charger(); },
                                      [this](QWidget *parent, const Travail &donnees, ChargeurEtat::Rechargement) {
                                          return _contenu(parent, donnees);
                                      });
    _corps->addWidget(_chargeur);
}

// A member coroutine whose this may be destroyed while the reply is awaited. Everything needed is
// copied to locals first, and after the wait the screen is reached only through the QPointer.
QCoro::Task<Travail> EcranBrief::_charger()
{
    QPointer<EcranBrief> ecran(this);
    const qint64 id = _id;
    Orvane *orvane = _services.orvane;
    // Snapshot used to detect a decision made during the read. If it holds 2 and a decision raises
    // the counter to 3, the values differ and the loader's current data is returned in place of
    // this older reply. If they are equal, the reply is returned as read.
    const quint64 remplacements = _remplacements;
    Travail travail = co_await orvane->travail(id);
    // Le menu des documents suit le dernier chargement, pas les décisions.
    if (ecran) {
        ecran->_travailCharge = travail;
        ecran->_boutonBrief->definirTravail(travail);
        // Une décision rendue pendant la lecture est plus récente que cette réponse, partie
        // avant elle : le travail qu'elle a rendu reste montré.
        if (ecran->_remplacements != remplacements && ecran->_chargeur && ecran->_chargeur->donnees())
            co_return *ecran->_chargeur->donnees();
    }
    co_return travail;
}

// Keeps the order of the needs and does not merge repeated designations. An empty list means that
// no need is marked insufficient, and the sentences built from it then leave out the shortage.
QStringList EcranBrief::_manque(const Travail &travail)
{
    QStringList designations;
    for (const modeles::BesoinMatiere &besoin : travail.besoins_matiere) {
        if (!besoin.suffisant)
            designations.append(besoin.article.designation);
    }
    return designations;
}

// Returns the body first and the title second, the reverse of what _definirResultat takes. Both
// callers therefore unpack the pair and swap it.
std::pair<QString, QString> EcranBrief::_approuve(const Travail &travail)
{
    QStringList machines;
    // Each machine is named once, in order of first appearance, and elements without a machine
    // name are skipped. M1, M2, M1 gives " sur M1 et M2"; no name at all drops that part of the
    // sentence.
    for (const modeles::ElementTravail &element : travail.elements) {
        if (element.machine_nom_court && !element.machine_nom_court->isEmpty()
            && !machines.contains(*element.machine_nom_court))
            machines.append(*element.machine_nom_court);
    }
    return {productionPrevenue + QStringLiteral(". Le travail passe à l’étape « impression »")
                + (machines.isEmpty() ? QString() : QStringLiteral(" sur ") + machines.join(QStringLiteral(" et ")))
                + u'.',
            QStringLiteral("brief approuvé")};
}

// Called for the first reading and for later ones. The frame of the page is built once and
// returned again each time; its content is then placed anew from the travail received.
QWidget *EcranBrief::_contenu(QWidget *parent, const Travail &travail)
{
    if (!_vue) {
        _vue = new QWidget(parent);
        _disposition = new QVBoxLayout(_vue);
        _disposition->setContentsMargins(0, 0, 0, 0);
        _disposition->setSpacing(0);

        auto *liste = new QScrollArea;
        liste->setObjectName(QStringLiteral("liste"));
        liste->setWidgetResizable(true);
        liste->setFrameShape(QFrame::NoFrame);
        liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *colonne = new QWidget;
        _elements = new QVBoxLayout(colonne);
        _elements->setContentsMargins(0, 0, 0, 16);
        _elements->setSpacing(12);
        liste->setWidget(colonne);
        _disposition->addWidget(liste, 1);
        _apercu = new ApercuBat(_services);
    }
    // Both sources of decision buttons, the point rows and the panel, are about to be rebuilt and
    // will register again. Without this the list would grow with each reading.
    _boutonsDecision.clear();

    // Relu, le travail passe aux vues déjà montrées : la liste garde son défilement, l'aperçu
    // son image et son bouton du BAT. Les vues qui ne font que montrer sont refaites ; les
    // décisions, elles, attendent dans l'écran et ses feuilles, qui restent.
    const bool decision = travail.action(codeApprouver).has_value();
    const bool points = parPoint(travail);
    QList<QWidget *> vues;
    vues.append(new Intro(travail));

    if (!decision) {
        QPushButton *ouvrir = boutonContour(QStringLiteral("Ouvrir la fiche du travail"));
        ouvrir->setObjectName(QStringLiteral("ouvrirFiche"));
        // The id is copied because travail is a reference that need not exist any more when the
        // button is clicked.
        const qint64 id = travail.id;
        connect(ouvrir, &QPushButton::clicked, this, [this, id] { _ouvrirFiche(id); });
        auto *avis = new CadreAction(std::nullopt,
                                     {texteSimple(QStringLiteral("Ce brief n’attend plus de décision : le travail est à l’étape « ")
                                                + travail.statut_libelle + QStringLiteral(" ».")),
                                      ouvrir},
                                     couleurs::primaire);
        avis->setObjectName(QStringLiteral("avis"));
        vues.append(avis);
    }

    // The cast is valid because _apercu is assigned from new ApercuBat when the page is first
    // built, and nowhere else in this code. The preview is updated before being placed, so it goes
    // in with its content ready.
    static_cast<ApercuBat *>(_apercu.data())->maj(travail);
    vues.append(_apercu);

    // Stays empty when the brief is decided as a whole or no longer awaits a decision; no row
    // builder is then supplied to the section.
    SectionElements::FinPoint finPoint;
    if (decision && points) {
        QPointer<EcranBrief> ecran(this);
        // The travail is captured by value, so a click acts on the data that was displayed beside
        // the button. The click handler holds the screen by QPointer, as the coroutine it starts
        // requires.
        finPoint = [this, ecran, travail](const PointDeVente &point) -> QWidget * {
            auto *ligne = new DecisionPoint(point, _occupe, [ecran, travail, point](const QString &choix) {
                _deciderPoint(ecran, travail, point, choix);
            });
            for (QPushButton *bouton : ligne->boutons())
                _boutonsDecision.append(bouton);
            return ligne;
        };
    }
    vues.append(new SectionElements(_services, travail, std::move(finPoint)));

    if (!travail.besoins_matiere.isEmpty())
        vues.append(new SectionMatiere(travail));

    // The section is present even without instructions, with a sentence saying so, which tells the
    // reader that none were given. The file location, in contrast, is left out when empty.
    QList<QWidget *> instructions{
        texteSimple(travail.instructions_impression.isEmpty() ? QStringLiteral("Pas d’instruction particulière.")
                                                        : travail.instructions_impression)};
    if (!travail.emplacement_fichiers.isEmpty())
        instructions.append(gris(QStringLiteral("Fichiers : ") + travail.emplacement_fichiers));
    auto *sectionInstructions = new Section(
        QStringLiteral("instructions de ")
            + (travail.infographiste ? travail.infographiste->nom.toLower() : QStringLiteral("l'infographie")),
        instructions);
    sectionInstructions->setObjectName(QStringLiteral("instructions"));
    vues.append(sectionInstructions);
    placerVues(_elements, 0, vues);
    // Takes up the spare height, so the views of a short page stay at the top instead of being
    // spread out.
    _elements->addStretch(1);

    // Sous la liste, le panneau des décisions quand il y en a.
    QList<QWidget *> panneau;
    if (decision)
        panneau.append(_panneauDecision(travail, points));
    // Index 1 comes just after the scroll area, so the panel stays in view while the list scrolls.
    // The call is made with an empty list too, for the case where an earlier reading had put a
    // panel there.
    placerVues(_disposition, 1, panneau);

    // The panel's buttons are created enabled. If this rebuild happens during a direct send, this
    // brings them in line with _occupe.
    _actualiserOccupe();
    return _vue;
}

// Returns a new panel without a parent; the caller places it in the page. The progress line
// appears only in point mode, where it gives the count behind the decisions.
QWidget *EcranBrief::_panneauDecision(const Travail &travail, bool points)
{
    auto *panneau = new QFrame;
    panneau->setObjectName(QStringLiteral("panneauDecision"));
    panneau->setStyleSheet(QStringLiteral("QFrame#panneauDecision { background: white; border-top: 1px solid %1; }")
                               .arg(couleurs::regle.name()));
    auto *pile = new QVBoxLayout(panneau);
    pile->setContentsMargins(16, 12, 16, 12);
    pile->setSpacing(10);
    if (points)
        pile->addWidget(new AvancementPoints(travail));

    QPointer<EcranBrief> ecran(this);
    // Does three things for each button: names it, connects it to _decider with its code, and
    // registers it for _actualiserOccupe. A button added without it would stay clickable during a
    // send.
    const auto brancher = [this, ecran, travail](QPushButton *bouton, const QString &code, const char *nom) {
        bouton->setObjectName(QString::fromLatin1(nom));
        connect(bouton, &QPushButton::clicked, this, [ecran, travail, code] { _decider(ecran, travail, code); });
        _boutonsDecision.append(bouton);
    };
    // In point mode the global approval appears only once the action has no blocages; a single one
    // hides it. Without points it is shown regardless of blocages. Sending back and refusing are
    // offered in both modes.
    const std::optional<modeles::ActionFlux> approuver = travail.action(codeApprouver);
    if (!points || (approuver && approuver->blocages.isEmpty())) {
        QPushButton *bouton = boutonRempli(QStringLiteral("Approuver le brief"));
        brancher(bouton, codeApprouver, "approuverBrief");
        pile->addWidget(bouton);
    }
    auto *rangee = new QHBoxLayout;
    rangee->setSpacing(10);
    QPushButton *renvoyer = boutonContour(QStringLiteral("Renvoyer pour correction"));
    brancher(renvoyer, codeRenvoyer, "renvoyerBrief");
    rangee->addWidget(renvoyer, 1);
    QPushButton *refuser = boutonContour(QStringLiteral("Refuser"));
    // The fixed width leaves the rest of the row to the other button, whose stretch factor is 1.
    refuser->setFixedWidth(110);
    rougir(refuser);
    brancher(refuser, codeRefuser, "refuserBrief");
    rangee->addWidget(refuser);
    pile->addLayout(rangee);
    return panneau;
}

// Called whenever _occupe changes and after each rebuild. The null test matters because a rebuild
// may have deleted a button while its entry was still in the list.
void EcranBrief::_actualiserOccupe()
{
    for (const QPointer<QPushButton> &bouton : std::as_const(_boutonsDecision)) {
        if (bouton)
            bouton->setEnabled(!_occupe);
    }
}

// Puts the outcome in front of the loader page, which remains in the stack behind it. Nothing here
// switches back: the way out is the page's button, which closes the screen.
void EcranBrief::_definirResultat(TitreEtTexte resultat)
{
    _resultat = std::move(resultat);
    // An earlier result is taken out of the stack first, so no more than one is kept there.
    // deleteLater leaves the deletion to the event loop rather than doing it in the middle of this
    // call.
    if (_vueResultat) {
        _corps->removeWidget(_vueResultat);
        _vueResultat->deleteLater();
    }
    _vueResultat = new Resultat(_resultat->first, _resultat->second, [this] { Navigateur::fermer(this); });
    _corps->addWidget(_vueResultat);
    // Needed because a QStackedLayout that already has a page does not switch to one that is
    // added.
    _corps->setCurrentWidget(_vueResultat);
}

void EcranBrief::_ouvrirFiche(qint64 id)
{
    // La fiche prend la place de l'écran du brief, qui ne reste pas dessous.
    Navigateur *navigateur = Navigateur::de(this);
    if (!navigateur)
        return;
    // The navigator and the services are both taken before closing, since this screen may not
    // outlive the close. The page builder captures copies and not this for the same reason.
    const Services services = _services;
    Navigateur::fermer(this);
    navigateur->pousser(PageOrvane{[services, id](QWidget *parent) { return new EcranTravail(services, id, parent); }});
}

// Handles a decision on the whole brief. The parameters are taken by value so that the coroutine
// frame owns them through the wait. If the travail does not carry the requested action, nothing
// happens.
QCoro::Task<> EcranBrief::_decider(QPointer<EcranBrief> ecran, Travail travail, QString code)
{
    if (!ecran)
        co_return;
    const std::optional<modeles::ActionFlux> action = travail.action(code);
    if (!action)
        co_return;
    // Nommées avant l'attente : GCC 12 détruit deux fois un agrégat temporaire passé à une coroutine.
    OptionsAction options{.feuille = true, .textes = textesDecision(travail, code, _manque(travail))};
    // An empty result ends the coroutine with the page left as it was. The screen is tested in the
    // same condition, because it may have closed while the action sheet was open.
    const std::optional<Travail> maj = co_await executerAction(ecran, ecran->_services, travail, *action, options);
    if (!maj || !ecran)
        co_return;
    // The result texts come from the travail as it was before the decision, so they name the
    // people and machines the user saw. As in textesDecision, the last branch stands for the
    // refusal.
    if (code == codeApprouver) {
        const auto [texteResultat, titre] = _approuve(travail);
        ecran->_definirResultat({titre, texteResultat});
    } else if (code == codeRenvoyer) {
        ecran->_definirResultat(
            {QStringLiteral("brief renvoyé"),
             infographie(travail, QStringLiteral("L'infographie"))
                 + QStringLiteral(" reçoit une notification avec votre motif. Le travail revient à l’étape « brief "
                                  "d’impression ».")});
    } else {
        ecran->_definirResultat({QStringLiteral("brief refusé"),
                                 commercial(travail)
                                     + QStringLiteral(" reçoit une notification avec votre motif. Le travail revient "
                                                      "à l’étape « demande ».")});
    }
}

// Handles one point de vente. It first works out whether this decision completes the set, then
// asks through a sheet or sends directly, and finally lets the status returned with the travail
// determine what is shown.
QCoro::Task<> EcranBrief::_deciderPoint(QPointer<EcranBrief> ecran, Travail travail, PointDeVente point,
                                        QString decision)
{
    // A direct send in progress blocks any other point decision, even if a click gets through
    // before the buttons are disabled.
    if (!ecran || ecran->_occupe)
        co_return;

    // La dernière décision : aucun autre point n'attend (un travail d'un seul point compris).
    bool autreEnAttente = false;
    QStringList aCorriger;
    for (const PointDeVente &autre : travail.points_de_vente) {
        // The point's own stored state is about to be replaced, so counting it would be
        // misleading: while it waits for this very decision, no decision could ever look like the
        // last.
        if (autre.id == point.id)
            continue;
        autreEnAttente = autreEnAttente || autre.briefEnAttente();
        if (autre.briefACorriger())
            aCorriger.append(autre.nom);
    }
    // Added after the others, so this point comes last in the sentences that list the corrections.
    if (decision == decisionACorriger)
        aCorriger.append(point.nom);
    // With A approved, C to correct and B being approved, nobody else waits: this is the last
    // decision and the list to correct holds C, so the brief goes back. If C were still waiting,
    // it would not be the last. A cancellation cannot be, since it leaves its own point undecided.
    const bool derniere = decision != decisionEnAttente && !autreEnAttente;
    const QString infographiste = infographie(travail, QStringLiteral("l'infographie"));

    std::optional<Travail> maj;
    // A sheet opens for a correction, which needs a comment, and for the last decision, which
    // moves the whole travail. Approving an intermediate point or cancelling a decision is sent at
    // once.
    if (decision == decisionACorriger || derniere) {
        QString explication;
        // The first two cases are last decisions, without and with points to correct. The third
        // can only be a correction while other points still wait, hence its future tense.
        if (derniere && aCorriger.isEmpty())
            explication = QStringLiteral("Dernier point de vente : le brief est approuvé et le travail part en file "
                                         "d’impression. ")
                          + productionPrevenue + finManque(_manque(travail));
        else if (derniere)
            explication = QStringLiteral("Dernier point de vente : le brief retourne à ") + infographiste
                          + QStringLiteral(" pour corriger ") + aCorriger.join(QStringLiteral(", "))
                          + QStringLiteral(". Les points de vente approuvés le restent.");
        else
            explication = QStringLiteral("Le brief retournera à ") + infographiste
                          + QStringLiteral(" quand chaque point de vente sera décidé. Les points de vente approuvés "
                                           "le restent.");
        // The builder captures this pointer and not the screen, so creating the sheet does not
        // depend on the screen's fields.
        Orvane *orvane = ecran->_services.orvane;
        ConstructeurVue feuille = [point, decision, explication, orvane](QWidget *parent) {
            return new FeuillePoint(point, decision, explication, *orvane, parent);
        };
        // A sheet dismissed without a confirmed decision yields no Travail, so maj stays empty and
        // the coroutine stops further down. _occupe is not set on this path: the sheet manages its
        // own occupied state.
        const QVariant valeur = co_await afficherFeuille(ecran, std::move(feuille));
        if (valeur.canConvert<Travail>())
            maj = valeur.value<Travail>();
    } else {
        // Set before the wait so the buttons are disabled for the whole send. It is released after
        // the try block, which covers success and failure alike; a missed release would leave the
        // decisions blocked.
        ecran->_occupe = true;
        ecran->_actualiserOccupe();
        Orvane *orvane = ecran->_services.orvane;
        try {
            // On failure the error is displayed and maj stays empty, so the page keeps its current
            // data.
            maj = co_await orvane->deciderBriefDuPoint(point.id, decision);
        } catch (...) {
            if (ecran)
                afficherErreur(ecran, std::current_exception());
        }
        if (ecran) {
            ecran->_occupe = false;
            ecran->_actualiserOccupe();
        }
    }

    // Une réponse arrivée après la fermeture de l'écran ne prévient personne.
    if (!maj || !ecran)
        co_return;
    // The screen is tested again right after, since what this call sets off could close it.
    actualisation()->declencher();
    if (!ecran)
        co_return;
    // The returned status decides, not the local guess in derniere, because the state may have
    // changed elsewhere since the travail was read. While it remains "brief_a_approuver", the
    // screen stays on the page and only its data is replaced.
    if (maj->statut == u"brief_a_approuver") {
        if (ecran->_chargeur) {
            // Raised before the replacement, so a read already under way sees a different count in
            // _charger and returns this travail instead of its older one.
            ++ecran->_remplacements;
            ecran->_chargeur->remplacer(*maj);
        }
        QString message;
        if (decision == decisionApprouve)
            message = QStringLiteral("Point de vente « ") + point.nom + QStringLiteral(" » approuvé");
        else if (decision == decisionACorriger)
            message = QStringLiteral("Point de vente « ") + point.nom + QStringLiteral(" » à corriger");
        else
            message = QStringLiteral("Décision sur « ") + point.nom + QStringLiteral(" » annulée");
        afficherMessage(ecran, message);
    } else if (maj->statut == u"brief") {
        // The names to correct were gathered before sending, from the travail then displayed plus
        // this point when it is itself to be corrected.
        ecran->_definirResultat(
            {QStringLiteral("brief renvoyé"),
             infographie(travail, QStringLiteral("L'infographie"))
                 + QStringLiteral(" reçoit une notification avec les corrections de ") + aCorriger.join(QStringLiteral(", "))
                 + QStringLiteral(". Les points de vente approuvés le restent ; le travail revient à l’étape « brief "
                                  "d’impression ».")});
    } else {
        // Reached for any status other than the two above, which is taken to mean that the brief
        // was approved. As elsewhere, the pair is swapped to put the title first.
        const auto [texteResultat, titre] = _approuve(travail);
        ecran->_definirResultat({titre, texteResultat});
    }
}
