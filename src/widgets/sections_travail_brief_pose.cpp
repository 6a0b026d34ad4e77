// Les sections du devis, du brief et de la pose de la fiche d'un travail, et le bouton qui
// ouvre le fichier d'un BAT.

#include "widgets/sections_travail.h"

#include "api/orvane.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "session.h"
#include "widgets/message_vocal.h"
#include "widgets/communs.h"
#include "widgets/en_place.h"
#include "widgets/sections_travail_p.h"

#include <QBoxLayout>
#include <QPointer>

using namespace sectionsTravail;

namespace {

// False when there is no session or no profile in it, so a right that cannot be checked counts as
// refused. The conditional yields a temporary optional, which the const reference keeps alive
// until the function returns.
bool aLeDroit(const Services &services, const QString &droit)
{
    const std::optional<modeles::Moi> &moi = services.session ? services.session->moi() : std::nullopt;
    return moi && moi->peut(droit);
}

// L'état du dernier BAT, tel que le lit le brief.
QString _etatBat(const modeles::Bat &bat)
{
    const QString version = QStringLiteral("BAT v") + QString::number(bat.version);
    if (bat.decision == u"valide")
        return version + QStringLiteral(" validé par le client");
    // A client's reason is optional: version 3 with the reason "logo trop petit" reads "BAT v3 :
    // corrections demandées (« logo trop petit »)", and without one the text stops before the
    // bracket.
    if (bat.decision == u"corrections") {
        QString texte = version + QStringLiteral(" : corrections demandées");
        if (!bat.motif.isEmpty())
            texte += QStringLiteral(" (« ") + bat.motif + QStringLiteral(" »)");
        return texte;
    }
    // Any decision other than the two tested above, an empty one included, ends here. Author and
    // date are added independently, so either may be missing without leaving a stray "par" or
    // "le".
    QString texte = version + QStringLiteral(" déposé");
    if (bat.cree_par)
        texte += QStringLiteral(" par ") + bat.cree_par->nom;
    if (bat.cree_le)
        texte += QStringLiteral(" le ") + Format::dateCourte(*bat.cree_le);
    return texte;
}

// The layout makes hote the parent of the section, which is then destroyed with it. Call it once
// per host, since a widget accepts a single layout.
QWidget *enSection(QWidget *hote, Section *section)
{
    auto *disposition = new QVBoxLayout(hote);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(section);
    return section;
}

} // namespace

// ---------------------------------------------------------------------------
// Devis et facture

SectionDevis::SectionDevis(Services services, const modeles::Travail &travail, QWidget *parent)
    : QWidget(parent)
{
    QList<QWidget *> lignes;
    lignes.append(new LigneValeur(QStringLiteral("Devis"),
                                  travail.devis_numero.isEmpty() ? QStringLiteral("pas encore envoyé")
                                                                 : QStringLiteral("n° ") + travail.devis_numero,
                                  true));
    // The amount needs both the right and a value. When either fails the row is left out
    // altogether, so nothing tells the user that an amount exists.
    if (aLeDroit(services, QStringLiteral("voir_montants")) && travail.devis_montant_ht)
        lignes.append(new LigneValeur(QStringLiteral("Montant HT"), Format::montant(travail.devis_montant_ht), true));
    lignes.append(new LigneValeur(QStringLiteral("Facture"),
                                  travail.facture_numero.isEmpty() ? QStringLiteral("—")
                                                                   : QStringLiteral("n° ") + travail.facture_numero,
                                  true));
    if (travail.commercial)
        lignes.append(new LigneValeur(QStringLiteral("Commercial"), travail.commercial->nom, false));
    _section = new Section(QStringLiteral("devis et facture"), lignes, 10);
    enSection(this, _section);
}

// ---------------------------------------------------------------------------
// Bouton du BAT

BoutonBat::BoutonBat(Services services, modeles::Bat bat, QWidget *parent)
    : QPushButton(parent), _services(services), _bat(std::move(bat)),
      _libelle(QStringLiteral("Voir le BAT v") + QString::number(_bat.version)),
      _anneau(new Anneau(couleurs::primaire, 18, 2, this))
{
    setProperty("genre", QStringLiteral("contour"));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(20, 20));
    auto *centre = new QHBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(_anneau, 0, Qt::AlignCenter);
    // The task returned by _ouvrir is dropped here. A QCoro task starts at once and keeps running
    // without being awaited, so _ouvrir has to deal with its own errors.
    connect(this, &QPushButton::clicked, this, [this] { _ouvrir(); });
    _actualiser();
}

// Leaves _occupe alone: a download already running goes on with its own copy of the BAT, and the
// new label shows once it ends.
void BoutonBat::maj(modeles::Bat bat)
{
    _bat = std::move(bat);
    _libelle = QStringLiteral("Voir le BAT v") + QString::number(_bat.version);
    _actualiser();
}

// Derives the whole look of the button from _occupe and _libelle, so it must run after either
// changes. The accessible name keeps the label even while the visible text is empty.
void BoutonBat::_actualiser()
{
    // Occupé, l'anneau prend la place du libellé.
    setText(_occupe ? QString() : _libelle);
    setIcon(_occupe ? QIcon() : iconeOrvane(QStringLiteral("visibility"), couleurs::primaire));
    setAccessibleName(_libelle);
    setEnabled(!_occupe);
    _anneau->setVisible(_occupe);
}

// Downloads the file, then hands it to the launcher. The button may be destroyed at each co_await,
// so after the first one members are touched only once moi has been tested.
QCoro::Task<> BoutonBat::_ouvrir()
{
    // Keeps a second download from starting while one is running, whatever the way the call
    // arrives.
    if (_occupe)
        co_return;
    QPointer<BoutonBat> moi(this);
    // Services and BAT are copied into the coroutine, where they outlive the button and are not
    // affected by a call to maj during the download.
    const Services services = _services;
    const modeles::Bat bat = _bat;
    _occupe = true;
    _actualiser();
    try {
        const QByteArray octets = co_await services.orvane->fichier(bat.url);
        if (services.lanceur) {
            // A message follows only when voirFichier gives back a value; an empty result ends
            // quietly.
            const std::optional<QString> enregistre = co_await voirFichier(*services.lanceur, octets, bat.nom_fichier);
            if (enregistre && moi)
                afficherMessage(moi, texteEnregistre(*services.lanceur, *enregistre));
        }
    } catch (...) {
        // Everything is caught because nobody awaits this task. If the button is gone, the error
        // is dropped, as there is no widget left to show it on.
        if (moi)
            afficherErreur(moi, std::current_exception());
    }
    // Placed after the try block so that success and failure both make the button usable again.
    if (moi) {
        _occupe = false;
        _actualiser();
    }
}

// ---------------------------------------------------------------------------
// Brief

SectionBrief::SectionBrief(Services services, const modeles::Travail &travail, QWidget *parent)
    : QWidget(parent), _services(services), _section(new Section(QStringLiteral("brief d'impression"), {}, 10))
{
    // The section starts empty; maj fills its column, here and at each later refresh.
    enSection(this, _section);
    maj(travail);
}

// Rebuilds the labels on each call and keeps only the BAT button from one call to the next. The
// order on screen is the client's request, the files and BAT state, the instructions, then the
// button.
void SectionBrief::maj(const modeles::Travail &travail)
{
    QList<QWidget *> lignes;
    if (!travail.emplacement_fichiers.isEmpty())
        lignes.append(texteSimple(QStringLiteral("Fichiers : ") + travail.emplacement_fichiers));
    const std::optional<modeles::Bat> bat = travail.dernierBat();
    if (bat) {
        QLabel *etat = texteSimple(_etatBat(*bat));
        etat->setObjectName(QStringLiteral("etatBat"));
        lignes.append(etat);
    }

    QList<QWidget *> enfants;
    // The BAT needs no test of its own: its state is already in lignes, so a job with nothing but
    // a BAT does not show the placeholder.
    if (lignes.isEmpty() && travail.instructions_impression.isEmpty() && travail.description.isEmpty())
        enfants.append(gris(QStringLiteral("Pas encore de brief.")));
    if (!travail.description.isEmpty()) {
        enfants.append(legende(QStringLiteral("Demande du client")));
        enfants.append(texteSimple(travail.description));
    }
    enfants.append(lignes);
    if (!travail.instructions_impression.isEmpty()) {
        enfants.append(legende(QStringLiteral("Instructions")));
        enfants.append(texteSimple(travail.instructions_impression));
    }
    // Le bouton du même fichier de BAT reste, avec son téléchargement en cours.
    if (!bat) {
        // Forgetting the button keeps a later call from putting back one that has left the list of
        // views.
        _boutonBat = nullptr;
    } else if (_boutonBat && _boutonBat->bat().url == bat->url) {
        // The same link can come with a new version number, so the kept button still receives the
        // fresh record.
        _boutonBat->maj(*bat);
        enfants.append(_boutonBat);
    } else {
        _boutonBat = new BoutonBat(_services, *bat);
        enfants.append(_boutonBat);
    }
    placerVues(_section->colonne(), 1, enfants);
}

// ---------------------------------------------------------------------------
// Pose

bool InstructionsPose::presentes(const modeles::Travail &travail)
{
    // SectionPose asks this before creating the view, so that the legend never stands above an
    // empty block. Text or voice message alone is enough.
    return !travail.instructions_pose.isEmpty() || travail.instructions_pose_vocal.has_value();
}

InstructionsPose::InstructionsPose(Services services, const modeles::Travail &travail, QWidget *parent)
    : QWidget(parent), _services(services)
{
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(6);
    // The legend takes index 0 of the layout, which is why maj places its views from index 1. Both
    // the layout and the legend must exist before maj is called.
    disposition->addWidget(legende(QStringLiteral("Instructions de pose")));
    maj(travail);
}

void InstructionsPose::maj(const modeles::Travail &travail)
{
    QList<QWidget *> vues;
    if (!travail.instructions_pose.isEmpty())
        vues.append(texteSimple(travail.instructions_pose));
    // Le lecteur du même lien continue de jouer ; un autre lien en fait un nouveau.
    const std::optional<modeles::MessageVocal> &vocal = travail.instructions_pose_vocal;
    // Same scheme as the BAT button: no message forgets the player, the same link updates it in
    // place, another link replaces it.
    if (!vocal) {
        _lecteur = nullptr;
    } else if (_lecteur && _lecteur->cle() == vocal->url) {
        _lecteur->maj(*vocal);
        vues.append(_lecteur);
    } else {
        _lecteur = LecteurVocal::message(_services, *vocal);
        vues.append(_lecteur);
    }
    // The cast holds because the constructor installs a QVBoxLayout, which derives from
    // QBoxLayout.
    placerVues(static_cast<QBoxLayout *>(layout()), 1, vues);
}

SectionPose::SectionPose(Services services, const modeles::Travail &travail, QWidget *parent)
    : QWidget(parent), _services(services), _section(new Section(QStringLiteral("pose"), {}, 10))
{
    enSection(this, _section);
    maj(travail);
}

// Recreates each row on every call, except the instructions view, which is carried over. Views
// appear in the order they are appended to enfants.
void SectionPose::maj(const modeles::Travail &travail)
{
    QList<QWidget *> enfants;
    // Captures the list by reference, so each call adds its row at the current end.
    const auto ligne = [&enfants](const QString &libelle, const QString &valeur) {
        enfants.append(new LigneValeur(libelle, valeur, true));
    };
    // Date and fitters always have a row, with a text saying what remains to be done; place and
    // vehicle appear only when filled in.
    ligne(QStringLiteral("Date"),
          travail.date_pose ? Format::rendezVous(*travail.date_pose) : QStringLiteral("à planifier"));
    if (!travail.lieu_pose.isEmpty())
        ligne(QStringLiteral("Lieu"), travail.lieu_pose);
    if (!travail.vehicule.isEmpty())
        ligne(QStringLiteral("Véhicule"), travail.vehicule);
    QStringList poseurs;
    for (const modeles::Personne &poseur : travail.poseurs)
        poseurs.append(poseur.nom);
    ligne(QStringLiteral("Poseurs"), poseurs.isEmpty() ? QStringLiteral("à affecter") : poseurs.join(QStringLiteral(", ")));
    if (!travail.poseurs_en_conge.isEmpty())
        enfants.append(new AlertePoseursEnConge(travail.poseurs_en_conge));
    // Les instructions gardent leur message vocal en cours de lecture.
    if (!InstructionsPose::presentes(travail)) {
        // Once the instructions are gone the pointer is cleared, and a later return of
        // instructions builds a new view.
        _instructions = nullptr;
    } else if (_instructions) {
        _instructions->maj(travail);
        enfants.append(_instructions);
    } else {
        _instructions = new InstructionsPose(_services, travail);
        enfants.append(_instructions);
    }
    ligne(QStringLiteral("Justificatif"), travail.photosAvantApres() ? QStringLiteral("photos avant et après")
                                                                     : QStringLiteral("photos de pose uniquement"));
    if (!travail.photos.isEmpty()) {
        // With before and after photos, 2 and 3 of them read "2 avant · 3 après". Otherwise only
        // the "apres" photos are counted, as photos of the installation.
        const qsizetype apres = travail.photosDe(QStringLiteral("apres")).size();
        if (travail.photosAvantApres())
            ligne(QStringLiteral("Photos"), QString::number(travail.photosDe(QStringLiteral("avant")).size())
                                                + QStringLiteral(" avant · ") + QString::number(apres)
                                                + QStringLiteral(" après"));
        else
            ligne(QStringLiteral("Photos"), Format::pluriel(apres, QStringLiteral("photo")) + QStringLiteral(" de pose"));
    }
    if (!travail.compte_rendu_pose.isEmpty())
        enfants.append(texteSimple(QStringLiteral("« ") + travail.compte_rendu_pose + QStringLiteral(" »")));
    placerVues(_section->colonne(), 1, enfants);
}
