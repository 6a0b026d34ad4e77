/*
 * Runs the screen where an installation job is started, photographed, reported on and finished.
 * _charger reads the job into _travail, then _afficher picks the waiting page, the error page or
 * the content, whose body _construireCorps rebuilds from the current state. Actions follow the
 * same loop: raise _occupe or add to _enAttente, redraw, wait for the server, store the result and
 * redraw. The photo strips and the report field survive these rebuilds, so typed text is kept.
 * Coroutines that use the screen after a wait first test a QPointer to it, because the page can be
 * closed meanwhile.
 */
#include "ecrans/pose.h"

#include "api/orvane.h"
#include "ecrans/pose_p.h"
#include "ecrans/travail.h"
#include "outils/cartes.h"
#include "outils/format.h"
#include "plateforme/selecteurs.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/en_place.h"
#include "widgets/image_protegee.h"
#include "widgets/navigateur.h"
#include "widgets/pause.h"
#include "widgets/sections_travail.h"
#include "widgets/source_photo.h"
#include "widgets/texte_extensible.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using modeles::ActionFlux;
using modeles::Moi;
using modeles::PointDeVente;
using modeles::Travail;

namespace {

const QString avant = QStringLiteral("avant");
const QString apres = QStringLiteral("apres");

QLabel *texte(const QString &contenu, int taille = 14, const QColor &couleur = couleurs::texteFonce)
{
    auto *libelle = new QLabel(contenu);
    // Much of the text shown comes from the job's data; plain format keeps any tags in it from
    // being read as rich text.
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setFont(policeOrvane(taille));
    teinter(libelle, couleur);
    return libelle;
}

// Un bloc de la colonne, aux marges des sections.
QWidget *bloc(QList<QWidget *> vues, int espacement = 8)
{
    // Adding the views to this layout gives them to the host widget, which then destroys them
    // along with itself.
    auto *hote = new QWidget;
    auto *colonne = new QVBoxLayout(hote);
    colonne->setContentsMargins(16, 0, 16, 0);
    colonne->setSpacing(espacement);
    for (QWidget *vue : vues)
        colonne->addWidget(vue);
    return hote;
}

// Une image qui ne se lit pas se dit avec son nom ; le reste comme toute erreur.
void montrerEchec(QWidget *contexte, std::exception_ptr erreur)
{
    // The stored exception is thrown again just to sort it by type. It must not be null, since
    // rethrow_exception has no defined behaviour for a null pointer.
    try {
        std::rethrow_exception(erreur);
    } catch (const plateforme::ErreurSelecteur &e) {
        afficherMessage(contexte, e.message(), true);
    } catch (...) {
        afficherErreur(contexte, std::current_exception());
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Règles

QString EcranPose::nomPhoto(const QString &chemin, const QString &moment, qint64 millisecondes)
{
    // A PNG keeps its own name, whatever the case of its extension: "/tmp/Mur.PNG" gives
    // "Mur.PNG". Any other file is renamed from the moment and the time, so "avant" with 1500
    // gives "avant_1500.jpg". Splitting is done on "/" alone.
    const QString nom = chemin.section(u'/', -1);
    if (nom.toLower().endsWith(QStringLiteral(".png")))
        return nom;
    return moment + u'_' + QString::number(millisecondes) + QStringLiteral(".jpg");
}

QString EcranPose::numeroTelephone(const QString &telephone)
{
    // Keeps the digits 0 to 9 and "+", wherever they stand, and drops spaces, dots and brackets:
    // "+00 (12) 34" becomes "+001234". A text without any of these gives an empty string.
    QString numero;
    for (const QChar c : telephone) {
        if ((c >= u'0' && c <= u'9') || c == u'+')
            numero.append(c);
    }
    return numero;
}

std::optional<QUrl> EcranPose::itinerairePose(const Travail &travail, const std::optional<PointDeVente> &point)
{
    // The point of sale comes first. If it yields no link, the job's free-text place is tried, and
    // a blank place means there is no route to offer.
    if (point) {
        if (std::optional<QUrl> lien = itinerairePoint(*point))
            return lien;
    }
    if (!travail.lieu_pose.trimmed().isEmpty())
        return itineraireVers(travail.lieu_pose);
    return std::nullopt;
}

std::optional<QString> EcranPose::lieu(const PointDeVente &point)
{
    QStringList parties;
    if (!point.adresse.isEmpty())
        parties.append(point.adresse);
    // The shop's title is skipped when it repeats the point's name. A point "Centre" in a shop
    // "Centre", with address "Rue A" and region "Nord", gives "Rue A · Nord".
    if (point.magasin_detail && point.magasin_detail->titre != point.nom && !point.magasin_detail->titre.isEmpty())
        parties.append(point.magasin_detail->titre);
    if (point.magasin_detail && !point.magasin_detail->gouvernorat.isEmpty())
        parties.append(point.magasin_detail->gouvernorat);
    if (parties.isEmpty())
        return std::nullopt;
    return parties.join(QStringLiteral(" · "));
}

QString EcranPose::texteEnvoisRestants(qsizetype n)
{
    // Anything up to 1 takes the singular, 0 included, so callers must check that something is
    // left; quitter does.
    if (n <= 1)
        return QStringLiteral("1 photo n’est pas encore envoyée.");
    return QString::number(n) + QStringLiteral(" photos ne sont pas encore envoyées.");
}

QList<PointDeVente> EcranPose::points() const
{
    // An empty list means the job is handled as a whole, even if it carries points that
    // par_point_de_vente leaves unused. pointMontre, manquants and the body rely on this.
    if (!_travail || !_travail->par_point_de_vente)
        return {};
    return _travail->points_de_vente;
}

std::optional<PointDeVente> EcranPose::pointMontre() const
{
    const QList<PointDeVente> liste = points();
    if (liste.isEmpty())
        return std::nullopt;
    // The choice is stored as an id and looked up again in the current list. If a reload removed
    // that point, the first one is shown instead of a stale copy.
    if (_pointChoisi) {
        for (const PointDeVente &point : liste) {
            if (point.id == *_pointChoisi)
                return point;
        }
    }
    return liste.first();
}

void EcranPose::choisirPoint(qint64 id)
{
    _pointChoisi = id;
    _afficher();
}

bool EcranPose::aDesPhotosApres(std::optional<qint64> point) const
{
    if (!_travail)
        return false;
    // With a point, just that point's photos count; without one, the job's "apres" photos are
    // taken together.
    if (point ? !_travail->photosDuPoint(*point, apres).isEmpty() : !_travail->photosDe(apres).isEmpty())
        return true;
    for (const EnvoiPartage &envoi : _enAttente) {
        // An upload still running counts as a photo, a failed one does not. The finish button can
        // thus become active before the upload ends, which is why _terminer checks _enAttente
        // again.
        if (envoi->moment == apres && envoi->pointDeVente == point && !envoi->echec)
            return true;
    }
    return false;
}

QStringList EcranPose::manquants() const
{
    QStringList noms;
    const QList<PointDeVente> liste = points();
    if (liste.isEmpty()) {
        // Without points there is no name to report, so an empty string stands for the job itself.
        // Callers must test whether the list is empty, not whether the names are: the empty entry
        // is what keeps the finish button disabled.
        if (!aDesPhotosApres(std::nullopt))
            noms.append(QString());
        return noms;
    }
    for (const PointDeVente &point : liste) {
        if (!aDesPhotosApres(point.id))
            noms.append(point.nom);
    }
    return noms;
}

QList<EcranPose::EnvoiPartage> EcranPose::envois(const QString &moment) const
{
    const std::optional<PointDeVente> point = pointMontre();
    // Without a point the id is empty and matches uploads that also have none, because two empty
    // optionals compare equal. Failed uploads are returned too, so the strip can offer them for
    // another try.
    const std::optional<qint64> id = point ? std::optional<qint64>(point->id) : std::nullopt;
    QList<EnvoiPartage> liste;
    for (const EnvoiPartage &envoi : _enAttente) {
        if (envoi->moment == moment && envoi->pointDeVente == id)
            liste.append(envoi);
    }
    return liste;
}

Moi EcranPose::_moi() const
{
    // Without a session or a signed-in user, a default Moi is returned, so callers can ask for its
    // rights without a null test.
    if (_services.session && _services.session->moi())
        return *_services.session->moi();
    return {};
}

bool EcranPose::_peutPhotographier() const
{
    // The right alone is not enough: the job must be ready to start or under way. Allowing it
    // before the start lets the "avant" photos be taken first.
    return _travail && _moi().peut(QStringLiteral("poser"))
           && (_travail->action(QStringLiteral("demarrer_pose")) || _travail->statut == u"pose_en_cours");
}

bool EcranPose::_termine() const
{
    // _poseTermineeA remembers a finish made on this screen; the status and the delivery date
    // cover a job that was already finished when it was loaded.
    return _poseTermineeA || (_travail && (_travail->statut == u"a_facturer" || _travail->livre_le));
}

// ---------------------------------------------------------------------------
// L'écran

EcranPose::EcranPose(Services services, qint64 travail, QWidget *parent)
    : QWidget(parent), _services(services), _id(travail)
{
    setObjectName(QStringLiteral("ecranPose"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    _attente = new QWidget;
    auto *colonneAttente = new QVBoxLayout(_attente);
    colonneAttente->setContentsMargins(0, 0, 0, 0);
    colonneAttente->addWidget(new BarreDetail(QStringLiteral("pose")));
    colonneAttente->addWidget(new IndicateurChargement, 1, Qt::AlignCenter);

    _contenu = new QWidget;
    auto *colonneContenu = new QVBoxLayout(_contenu);
    colonneContenu->setContentsMargins(0, 0, 0, 0);
    colonneContenu->setSpacing(0);
    // Le bouton de l'en-tête et F5 sur tout l'écran relisent la même pose.
    QToolButton *actualiser = actionActualiser(this, FondEnTete::bleu, [this] { _charger(); });
    _enTete = new pose::EnTetePose([this] { quitter(); }, actualiser);
    // The header stays outside the scroll area, so it remains visible while the body scrolls.
    colonneContenu->addWidget(_enTete);
    auto *defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("defilementPose"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *colonnePage = new QVBoxLayout(page);
    colonnePage->setContentsMargins(0, 16, 0, 24);
    colonnePage->setSpacing(0);
    auto *corps = new QWidget;
    corps->setObjectName(QStringLiteral("corps"));
    _corps = new QVBoxLayout(corps);
    _corps->setContentsMargins(0, 0, 0, 0);
    _corps->setSpacing(14);
    colonnePage->addWidget(corps);
    // The stretch sits in the outer column, which leaves _corps holding nothing but the views that
    // placerVues arranges.
    colonnePage->addStretch(1);
    defilement->setWidget(page);
    colonneContenu->addWidget(defilement, 1);

    auto *texteCompteRendu = new TexteExtensible(3, 6);
    texteCompteRendu->setObjectName(QStringLiteral("compteRendu"));
    texteCompteRendu->setPlaceholderText(QStringLiteral("Ex. : pose OK, petit pli reprise côté droit, client satisfait"));
    _compteRendu = texteCompteRendu;
    auto *titreCompteRendu = texte(QString(), 13, couleurs::texteGris);
    titreCompteRendu->setObjectName(QStringLiteral("titreCompteRendu"));
    titreCompteRendu->setFont(policeTitreSection());
    _blocCompteRendu = bloc({titreCompteRendu, _compteRendu});
    _blocCompteRendu->setObjectName(QStringLiteral("blocCompteRendu"));

    Orvane &orvane = *_services.orvane;
    _bandeAvant = new pose::BandePhotos(orvane);
    _bandeAvant->setObjectName(QStringLiteral("bandeAvant"));
    _bandeApres = new pose::BandePhotos(orvane);
    _bandeApres->setObjectName(QStringLiteral("bandeApres"));
    _bandeFinie = new pose::BandePhotos(orvane);
    _bandeFinie->setObjectName(QStringLiteral("bandeFinie"));
    // Les vues gardées vivent avec l'écran tant qu'aucune colonne ne les tient.
    for (QWidget *vue : {static_cast<QWidget *>(_blocCompteRendu), static_cast<QWidget *>(_bandeAvant),
                         static_cast<QWidget *>(_bandeApres), static_cast<QWidget *>(_bandeFinie)}) {
        // These four have no place yet. Parenting them here gives them an owner, and hiding them
        // keeps them from being drawn loose over the screen until _construireCorps shows them.
        vue->setParent(this);
        vue->hide();
    }

    _pile = new QStackedLayout;
    _pile->addWidget(_attente);
    _pile->addWidget(_contenu);
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addLayout(_pile);

    // The user's rights and id shape the body and the header, so a change of user redraws without
    // reading the job again.
    if (_services.session)
        connect(_services.session, &Session::moiChange, this, [this] { _afficher(); });

    // Shows the waiting page first, since neither a job nor an error exists yet; _charger then
    // fills the screen.
    _afficher();
    _charger();
}

EcranPose::~EcranPose() = default;

QCoro::Task<> EcranPose::_relire(QPointer<EcranPose> ecran)
{
    // _charger is a member coroutine and needs a living screen to start; this static wrapper makes
    // the test, so _envoyer can await it with a pointer that may be null.
    if (ecran)
        co_await ecran->_charger();
}

QCoro::Task<> EcranPose::_charger()
{
    QPointer<EcranPose> moi(this);
    // Copied before the wait, so the request does not read members of a screen that may be closed.
    Orvane *orvane = _services.orvane;
    const qint64 id = _id;
    try {
        Travail travail = co_await orvane->travail(id);
        if (!moi)
            co_return;
        // Seul le premier travail reçu remplit un compte rendu vide : ce qui est tapé reste.
        if (!_travail && _compteRendu->toPlainText().isEmpty())
            _compteRendu->setPlainText(travail.compte_rendu_pose);
        // Assigned after the test above, which recognises the first load by _travail still being
        // empty.
        _travail = std::move(travail);
        _erreur = nullptr;
        _afficher();
    } catch (...) {
        if (!moi)
            co_return;
        // A failed reread keeps the job on screen and just shows a message. The error page is for
        // a first load that failed, when there is nothing else to show.
        if (_travail) {
            afficherErreur(this, std::current_exception());
        } else {
            _erreur = std::current_exception();
            _afficher();
        }
    }
}

void EcranPose::_afficher()
{
    // A loaded job wins over a stored error, so the screen never falls back to the waiting or
    // error page once it has one.
    if (_travail) {
        _enTete->maj(*_travail, _moi().id);
        _construireCorps();
        _pile->setCurrentWidget(_contenu);
        return;
    }
    if (_panneauErreur) {
        _pile->removeWidget(_panneauErreur);
        // Deletion is deferred because the retry function below reaches this point from inside a
        // widget of this very panel.
        _panneauErreur->deleteLater();
        _panneauErreur = nullptr;
    }
    if (!_erreur) {
        _pile->setCurrentWidget(_attente);
        return;
    }
    _panneauErreur = new QWidget;
    auto *colonne = new QVBoxLayout(_panneauErreur);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreDetail(QStringLiteral("pose")));
    colonne->addWidget(new ErreurChargement(_erreur,
                                            [this] {
                                                // The error is cleared before redrawing, otherwise
                                                // _afficher would build the error page again instead
                                                // of showing the waiting page during the new
                                                // request.
                                                _erreur = nullptr;
                                                _afficher();
                                                _charger();
                                            }),
                       1);
    _pile->addWidget(_panneauErreur);
    _pile->setCurrentWidget(_panneauErreur);
}

void EcranPose::_construireCorps()
{
    // This reference is good for the present pass alone. Handlers that run later must not capture
    // it, since _travail is replaced by later answers; they go through the guarded screen.
    const Travail &travail = *_travail;
    const Moi moi = _moi();
    const bool poseur = moi.peut(QStringLiteral("poser"));
    const bool avantApres = travail.photosAvantApres();
    const bool termine = _termine();
    const bool photographier = _peutPhotographier();
    const std::optional<PointDeVente> point = pointMontre();
    const std::optional<qint64> idPoint = point ? std::optional<qint64>(point->id) : std::nullopt;
    const QString suffixe = point ? QStringLiteral(" · ") + point->nom : QString();
    // Follows the same split as aDesPhotosApres: the shown point's photos, or the whole job's when
    // there are no points.
    const auto photosDe = [&](const QString &moment) {
        return idPoint ? travail.photosDuPoint(*idPoint, moment) : travail.photosDe(moment);
    };
    const QPointer<EcranPose> ecran(this);
    const auto reessai = [ecran](EnvoiPartage envoi) {
        if (ecran)
            ecran->reessayer(std::move(envoi));
    };
    const auto ajout = [ecran](const QString &moment) -> std::function<void()> {
        return [ecran, moment] {
            if (ecran)
                ecran->prendrePhoto(moment);
        };
    };

    QList<QWidget *> vues;
    // Takes views made afresh at each pass: a null one is skipped and the others get an object
    // name. Views kept between passes already have theirs and are appended directly.
    const auto ajouter = [&vues](QWidget *vue, const char *nom) {
        if (!vue)
            return;
        vue->setObjectName(QString::fromLatin1(nom));
        vues.append(vue);
    };

    ajouter(pose::raccourcis(_services, travail, point, this), "raccourcis");
    ajouter(pose::infos(travail, point ? travail.elementsDe(point->id) : travail.elements, point), "infos");

    if (InstructionsPose::presentes(travail)) {
        // Both must still exist to be reused, because the section holds the instructions view.
        // Otherwise the pair is built again together.
        if (_instructions && _sectionInstructions) {
            _instructions->maj(travail);
        } else {
            _instructions = new InstructionsPose(_services, travail);
            _sectionInstructions = new Section(std::nullopt, {_instructions.data()}, 10);
            _sectionInstructions->setObjectName(QStringLiteral("instructions"));
        }
        vues.append(_sectionInstructions);
    } else {
        // Forgotten here and left out of the list, so instructions that come back later get a new
        // view.
        _instructions = nullptr;
        _sectionInstructions = nullptr;
    }

    if (point) {
        ajouter(pose::choixPointDeVente(
                    _services, points(), point->id, [this](qint64 id) { return aDesPhotosApres(id); },
                    [ecran](qint64 id) {
                        if (ecran)
                            ecran->choisirPoint(id);
                    },
                    this),
                "choixPoint");
    }

    // The choice of proof photos is offered while it can still matter: to someone with the right
    // to install, on an active job that is not finished.
    if (poseur && !termine && travail.estActif()) {
        auto *legende = texte(QStringLiteral("Photos du justificatif"), 13, couleurs::texteGris);
        legende->setFont(policeTitreSection());
        auto *puces = new BoutonsChoix<QString>(
            {{QStringLiteral("avant_apres"), QStringLiteral("Avant et après")},
             {QStringLiteral("pose"), QStringLiteral("Photos de pose uniquement")}},
            {travail.photos_rapport},
            [ecran](const QString &valeur) {
                if (ecran)
                    ecran->_changerPhotosRapport(valeur);
            },
            !_occupe);
        puces->setObjectName(QStringLiteral("puces"));
        ajouter(bloc({legende, puces}), "choixJustificatif");
    }

    if (avantApres) {
        // An empty function is passed when the user may not take photos; existing ones stay
        // visible either way.
        _bandeAvant->maj(QStringLiteral("1 · photos avant pose") + suffixe, photosDe(avant), envois(avant),
                         photographier ? ajout(avant) : std::function<void()>(), reessai);
        vues.append(_bandeAvant);
    }

    const std::optional<ActionFlux> demarrer = travail.action(QStringLiteral("demarrer_pose"));
    const std::optional<ActionFlux> terminer = travail.action(QStringLiteral("terminer_pose"));
    // The order of these cases matters. Being finished comes first, so that _poseTermineeA is
    // enough to show the confirmation even if the stored job still offers an action. Then come a
    // job ready to start, one under way, and last any other stage, which just links to the job's
    // page.
    if (termine) {
        // The time noted on this screen is preferred, then the delivery date. The current time is
        // a last resort, for a job whose status says finished but which has no date.
        const std::optional<QDateTime> quand = _poseTermineeA ? _poseTermineeA : travail.livre_le;
        const QString commercial = travail.commercial && !travail.commercial->nom.isEmpty() ? travail.commercial->nom
                                                                                              : QStringLiteral("Le commercial");
        auto *confirmation = new Confirmation(
            QStringLiteral("Pose terminée à ") + Format::heure(quand.value_or(QDateTime::currentDateTime())),
            QStringLiteral("Photos et compte rendu envoyés. ") + commercial
                + QStringLiteral(" reçoit une notification : le travail passe « à facturer » et le justificatif de "
                                 "pose est prêt."));
        ajouter(bloc({confirmation}), "termine");
        const QList<modeles::Photo> photosApres = photosDe(apres);
        if (!photosApres.isEmpty()) {
            _bandeFinie->maj((avantApres ? QStringLiteral("photos après pose") : QStringLiteral("photos de pose")) + suffixe,
                             photosApres, {}, {}, reessai);
            vues.append(_bandeFinie);
        }
    } else if (demarrer) {
        QList<QWidget *> enfants;
        // Without "before" photos no strip is shown at this stage, so a note explains when the
        // photos can be taken.
        if (!avantApres) {
            QLabel *note = texte(QStringLiteral("Les photos de pose se prennent une fois la pose démarrée."), 13,
                                 couleurs::texteGris);
            note->setObjectName(QStringLiteral("noteDemarrer"));
            enfants.append(note);
        }
        QPushButton *bouton = boutonRempli(QStringLiteral("Démarrer la pose"));
        bouton->setObjectName(QStringLiteral("demarrer"));
        bouton->setEnabled(!_occupe);
        connect(bouton, &QPushButton::clicked, this, [ecran] {
            // _occupe is tested again here because _transition does not test it itself; two clicks
            // must not start two requests.
            if (ecran && !ecran->_occupe)
                ecran->_transition(QStringLiteral("demarrer_pose"));
        });
        enfants.append(bouton);
        ajouter(bloc(enfants), "demarrage");
    } else if (travail.statut == u"pose_en_cours") {
        QString enCours = QStringLiteral("● Pose en cours");
        if (travail.pose_debut)
            enCours += QStringLiteral(" depuis ") + Format::heure(*travail.pose_debut);
        enCours += QStringLiteral(" — ")
                   + (travail.commercial && !travail.commercial->nom.isEmpty() ? travail.commercial->nom
                                                                              : QStringLiteral("le bureau"))
                   + QStringLiteral(" voit l’avancement en direct.");
        QLabel *banniere = texte(enCours, 14, couleurs::primaire);
        banniere->setFont(policeOrvane(14, QFont::Medium));
        banniere->setObjectName(QStringLiteral("texteBanniere"));
        banniere->setContentsMargins(12, 10, 12, 10);
        teinter(banniere, couleurs::primaire, couleurs::fondClair);
        banniere->setAutoFillBackground(true);
        ajouter(bloc({banniere}), "banniere");

        if (poseur) {
            // The same button is kept from one pass to the next and just receives the new job; a
            // new one is made when none is held.
            if (_pause) {
                _pause->definirTravail(travail);
            } else {
                _pause = new BoutonPause(*_services.orvane, travail, [ecran](const Travail &t) {
                    if (!ecran)
                        return;
                    // The pause button hands back the updated job, so it is stored and drawn
                    // directly, without a reread.
                    ecran->_travail = t;
                    ecran->_afficher();
                });
                _pause->setObjectName(QStringLiteral("pause"));
                // Aux marges des autres blocs de la colonne.
                _pause->setContentsMargins(16, 0, 16, 0);
            }
            vues.append(_pause);
        } else {
            _pause = nullptr;
        }

        _bandeApres->maj((avantApres ? QStringLiteral("2 · photos après pose") : QStringLiteral("1 · photos de pose"))
                             + suffixe,
                         photosDe(apres), envois(apres), photographier ? ajout(apres) : std::function<void()>(),
                         reessai);
        vues.append(_bandeApres);

        // The report takes the number after the photo steps: 3 when photos are taken before and
        // after, 2 when there is a single strip.
        _blocCompteRendu->findChild<QLabel *>(QStringLiteral("titreCompteRendu"))
            ->setText(QString::number(avantApres ? 3 : 2) + QStringLiteral(" · compte rendu"));
        vues.append(_blocCompteRendu);

        if (terminer) {
            const QStringList manque = manquants();
            QList<QWidget *> enfants;
            QPushButton *bouton = boutonRempli(QStringLiteral("Pose terminée"));
            bouton->setObjectName(QStringLiteral("terminer"));
            // The button needs a photo for every point, not just the one shown. manquants counts
            // running uploads as photos, so the click goes through _terminer for the final check.
            bouton->setEnabled(!_occupe && manque.isEmpty());
            connect(bouton, &QPushButton::clicked, this, [ecran] {
                if (ecran && !ecran->_occupe)
                    ecran->_terminer();
            });
            enfants.append(bouton);
            if (!manque.isEmpty()) {
                QString note = QStringLiteral("Ajoutez au moins une photo ")
                               + (avantApres ? QStringLiteral("après pose") : QStringLiteral("de pose"));
                // Names are listed when the job has points: missing "Nord" and "Sud" give "...
                // pour : Nord, Sud.". Otherwise the list holds just the empty marker and the
                // sentence ends there.
                note += point ? QStringLiteral(" pour : ") + manque.join(QStringLiteral(", ")) + u'.' : QStringLiteral(".");
                QLabel *libelle = texte(note, 13, couleurs::texteGris);
                libelle->setObjectName(QStringLiteral("noteManquants"));
                enfants.append(libelle);
            }
            ajouter(bloc(enfants), "fin");
        }
    } else {
        QPushButton *fiche = boutonContour(QStringLiteral("Ouvrir la fiche du travail"));
        fiche->setObjectName(QStringLiteral("ouvrirFiche"));
        const Services services = _services;
        const qint64 id = _id;
        connect(fiche, &QPushButton::clicked, this, [ecran, services, id] {
            if (!ecran)
                return;
            // Looked up before the page is closed, since the search starts from this screen. The
            // services and the id are copied for the same reason: the new page is built without
            // it.
            Navigateur *navigateur = Navigateur::de(ecran);
            if (!navigateur)
                return;
            // La fiche prend la place de cette page.
            Navigateur::fermer(ecran);
            navigateur->pousser(PageOrvane{[services, id](QWidget *parent) -> QWidget * {
                return new EcranTravail(services, id, parent);
            }});
        });
        auto *cadre = new CadreAction(
            std::nullopt,
            {texte(QStringLiteral("Ce travail est à l’étape « ") + travail.statut_libelle + QStringLiteral(" »."), 15),
             fiche},
            couleurs::primaire);
        ajouter(cadre, "ailleurs");
    }

    // Les vues gardées qui ne sont plus montrées restent à l'écran, texte tapé compris ;
    // placerVues détruirait celles qu'il retire.
    for (QWidget *garde : {static_cast<QWidget *>(_blocCompteRendu), static_cast<QWidget *>(_bandeAvant),
                           static_cast<QWidget *>(_bandeApres), static_cast<QWidget *>(_bandeFinie)}) {
        // indexOf tells whether the view is in the column now. One that is already set aside needs
        // nothing more.
        if (!vues.contains(garde) && _corps->indexOf(garde) >= 0) {
            _corps->removeWidget(garde);
            garde->hide();
            garde->setParent(this);
        }
    }
    placerVues(_corps, 0, vues);
    // Kept views were hidden when created or set aside, so being placed in the column again is not
    // enough to make them visible.
    for (QWidget *vue : vues)
        vue->show();
}

// ---------------------------------------------------------------------------
// Actions

QCoro::Task<> EcranPose::_transition(QString code, std::optional<Corps> donnees)
{
    QPointer<EcranPose> moi(this);
    Orvane *orvane = _services.orvane;
    const qint64 id = _id;
    // Raised before the wait and followed by a redraw, which greys the action buttons during the
    // request. Callers must have checked _occupe beforehand.
    _occupe = true;
    _afficher();
    try {
        Travail travail = co_await orvane->transition(id, code, QString(), std::move(donnees));
        // L'équipe est prévenue même quand l'écran a été fermé entre-temps.
        actualisation()->declencher();
        if (moi) {
            // The server's answer replaces the job, so the redraw at the end shows the new stage
            // and actions without a reread.
            _travail = std::move(travail);
            if (code == u"terminer_pose")
                _poseTermineeA = QDateTime::currentDateTime();
            if (code == u"demarrer_pose")
                afficherMessage(this, QStringLiteral("Pose démarrée : l’équipe voit l’avancement"));
        }
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
    // Reached after success and failure alike, so the buttons come back in both cases. On failure
    // _travail is unchanged and the same action is offered again.
    if (moi) {
        _occupe = false;
        _afficher();
    }
}

QCoro::Task<> EcranPose::_terminer()
{
    // _enAttente holds failed uploads as well as running ones, so either kind stops the finish
    // here. An upload leaves the list once the server has accepted it.
    if (!_enAttente.isEmpty()) {
        afficherMessage(this, QStringLiteral("Attendez la fin de l’envoi des photos."), true);
        co_return;
    }
    Corps donnees{{QStringLiteral("compte_rendu_pose"), _compteRendu->toPlainText().trimmed()}};
    co_await _transition(QStringLiteral("terminer_pose"), std::move(donnees));
}

QCoro::Task<> EcranPose::_changerPhotosRapport(QString valeur)
{
    if (_occupe)
        co_return;
    QPointer<EcranPose> moi(this);
    Orvane *orvane = _services.orvane;
    const qint64 id = _id;
    _occupe = true;
    _afficher();
    try {
        Corps champs{{QStringLiteral("photos_rapport"), valeur}};
        Travail travail = co_await orvane->modifierTravail(id, std::move(champs));
        // The returned job decides whether the "before" strip exists and how the steps are
        // numbered. After a failure the old job stays, and the redraw puts the choice back to its
        // stored value.
        if (moi)
            _travail = std::move(travail);
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
    if (moi) {
        _occupe = false;
        _afficher();
    }
}

QCoro::Task<> EcranPose::prendrePhoto(QString moment)
{
    QPointer<EcranPose> moi(this);
    const Services services = _services;
    const qint64 id = _id;
    // Fixed before the dialogs open, so the photos go to the point shown when the user asked for
    // them, even if the choice changes during the selection or the uploads.
    const std::optional<PointDeVente> point = pointMontre();
    const std::optional<qint64> idPoint = point ? std::optional<qint64>(point->id) : std::nullopt;
    QStringList chemins;
    try {
        const std::optional<SourcePhoto> source = co_await choisirSourcePhoto(this);
        // Giving up on the choice of a source ends quietly, without a message.
        if (!moi || !source)
            co_return;
        if (!services.selecteurs)
            throw plateforme::ErreurSelecteur(QStringLiteral("Le choix de photos n’est pas disponible."));
        chemins = co_await services.selecteurs->choisirImages(this, QStringLiteral("Ajouter des photos"));
    } catch (...) {
        if (moi)
            montrerEchec(this, std::current_exception());
        co_return;
    }
    // Une à une, dans l'ordre du choix : chaque image attend la fin de l'envoi précédent.
    for (const QString &chemin : std::as_const(chemins)) {
        if (!moi)
            co_return;
        auto envoi = std::make_shared<Envoi>();
        envoi->moment = moment;
        envoi->chemin = chemin;
        // The name is set once and kept with the upload, so another try sends the same name rather
        // than one with a new time.
        envoi->nomFichier = nomPhoto(chemin, moment, QDateTime::currentMSecsSinceEpoch());
        envoi->pointDeVente = idPoint;
        _enAttente.append(envoi);
        // The result is ignored: a failed image stays in _enAttente for a later try and the loop
        // moves on to the next. The loop tests the screen again before using it.
        co_await _envoyer(moi, services, id, envoi);
    }
}

QCoro::Task<> EcranPose::reessayer(EnvoiPartage envoi)
{
    // Accepts an upload that is still in the list and has failed. _envoyer clears the failure mark
    // before its first wait, so a second click finds it cleared and does not send the photo twice.
    if (!envoi || !_enAttente.contains(envoi) || !envoi->echec)
        co_return;
    co_await _envoyer(QPointer<EcranPose>(this), _services, _id, std::move(envoi));
}

// Sends one photo and returns true once the server has accepted it. It is static and holds its own
// copies of the services, the id and the shared upload, so a request under way does not need the
// screen to stay open.
QCoro::Task<bool> EcranPose::_envoyer(QPointer<EcranPose> ecran, Services services, qint64 id, EnvoiPartage envoi)
{
    // Un fichier qui n'a pas pu être lu se relit à chaque essai ; il reste en échec sinon.
    if (envoi->octets.isEmpty()) {
        try {
            envoi->octets = plateforme::lireImageChoisie(envoi->chemin);
        } catch (...) {
            if (!ecran)
                co_return false;
            envoi->echec = true;
            ecran->_afficher();
            montrerEchec(ecran, std::current_exception());
            co_return false;
        }
    }
    // Cleared and redrawn before sending, so the strip shows the photo as under way and
    // aDesPhotosApres counts it again.
    envoi->echec = false;
    if (ecran)
        ecran->_afficher();
    try {
        const modeles::Photo photo = co_await services.orvane->ajouterPhoto(id, envoi->moment, envoi->octets,
                                                                           envoi->nomFichier, envoi->pointDeVente);
        // La photo envoyée se montre sans être relue du serveur.
        ImageProtegee::memoriser(photo.url, envoi->octets);
        if (!ecran)
            co_return true;
        // Removed before the reread, whose answer should contain the photo, so that it is not
        // shown twice. _charger handles its own errors, so a failed reread does not mark an
        // accepted photo as failed.
        ecran->_enAttente.removeOne(envoi);
        co_await _relire(ecran);
        if (ecran)
            ecran->_afficher();
        co_return true;
    } catch (...) {
        if (!ecran)
            co_return false;
        // The upload stays in _enAttente with its mark, which is what lets reessayer take it up
        // again.
        envoi->echec = true;
        ecran->_afficher();
        afficherErreur(ecran, std::current_exception());
    }
    co_return false;
}

QCoro::Task<> EcranPose::quitter()
{
    QPointer<EcranPose> moi(this);
    // Failed uploads count too, since they have not reached the server. With none left the page
    // closes without a question.
    const qsizetype restants = _enAttente.size();
    if (restants > 0) {
        // Fermer la question sans répondre vaut « Rester ».
        const Question question{.titre = QStringLiteral("Quitter la pose ?"),
            .texte = texteEnvoisRestants(restants)
                     + (restants > 1 ? QStringLiteral(" Elles seront perdues si vous quittez la page.")
                                     : QStringLiteral(" Elle sera perdue si vous quittez la page.")),
            .confirmation = QStringLiteral("Quitter"),
            .refus = QStringLiteral("Rester"),
            .nom = QStringLiteral("dialogueQuitterPose")};
        const bool quitter = co_await confirmer(this, question);
        // The screen can vanish while the question is open, so it is tested before the answer is
        // acted on.
        if (!moi || !quitter)
            co_return;
    }
    Navigateur::fermer(this);
}
