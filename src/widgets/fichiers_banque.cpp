/*
 * Shows the files attached to a record and lets the user open, add, rename, retype or delete them.
 * SectionFichiersBanque draws its list as rows for documents and tiles for photos, whose callbacks
 * lead back to it. An upload passes from the selector through a size and extension check to the
 * host's ajouter; FormulaireFichier runs modifier or supprimer and hands the result back by
 * closing. The section does not edit its own list afterwards: the returned record goes to the
 * host's remplacer, and the display changes when definir is called.
 */
#include "widgets/fichiers_banque.h"

#include "api/orvane.h"
#include "bureau.h"
#include "outils/fichiers.h"
#include "plateforme/selecteurs.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/disposition_flux.h"
#include "widgets/en_place.h"
#include "widgets/image_protegee.h"
#include "widgets/navigateur.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using modeles::FichierVehicule;

// Used for failures that are logged instead of being shown: opening a photo page and running the
// management form.
Q_LOGGING_CATEGORY(lcFichiersBanque, "orvane.banques.fichiers")

const QList<TypeFichier> &typesFichier()
{
    // The key is what a file's type holds and what the form sends; the label is for display. The
    // order here is also the order of the chips in FormulaireFichier.
    static const QList<TypeFichier> types{
        {QStringLiteral("gabarit"), QStringLiteral("Gabarit")},
        {QStringLiteral("photo"), QStringLiteral("Photo")},
        {QStringLiteral("autre"), QStringLiteral("Autre document")},
    };
    return types;
}

QString libelleTypeFichier(const QString &type)
{
    for (const TypeFichier &t : typesFichier()) {
        if (t.cle == type)
            return t.libelle;
    }
    // A key missing from the list is shown as it stands, so the sub-line still says something
    // about the type.
    return type;
}

const QStringList &extensionsFichiersBanque()
{
    // Lower case and without the dot, to match extensionFichier. The list serves twice: to accept
    // a file for upload and to decide whether a downloaded one may be opened, so a change here
    // affects both.
    static const QStringList extensions{
        QStringLiteral("pdf"), QStringLiteral("ai"),   QStringLiteral("eps"),  QStringLiteral("svg"),
        QStringLiteral("dxf"), QStringLiteral("cdr"),  QStringLiteral("plt"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("zip"),
    };
    return extensions;
}

QString extensionFichier(const QString &nom)
{
    const qsizetype point = nom.lastIndexOf(u'.');
    // "Plan.v2.PDF" gives "pdf". A name without a dot, or ending with one, gives an empty string,
    // which typeEnvoiFichier refuses.
    return point < 0 ? QString() : nom.mid(point + 1).toLower();
}

std::optional<QString> typeEnvoiFichier(const QString &nom)
{
    const QString extension = extensionFichier(nom);
    // No value means the format is refused; _fichier then shows its message and sends nothing.
    if (extension.isEmpty() || !extensionsFichiersBanque().contains(extension))
        return std::nullopt;
    static const QStringList photos{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("webp")};
    // Being an image is not enough: "logo.png" is sent as a photo, but "logo.tif" as a gabarit,
    // like every other accepted extension. The type can be changed afterwards in the form.
    return photos.contains(extension) ? QStringLiteral("photo") : QStringLiteral("gabarit");
}

QString nomAfficheFichier(const FichierVehicule &fichier)
{
    return fichier.nom.isEmpty() ? fichier.nom_fichier : fichier.nom;
}

QString sousLigneFichier(const FichierVehicule &fichier)
{
    // The label received with the file wins; the local table is used when that label is empty.
    QString ligne = fichier.type_libelle.isEmpty() ? libelleTypeFichier(fichier.type) : fichier.type_libelle;
    // The file name is added only when the title shows a display name, otherwise it would appear
    // twice. A gabarit named "Profil gauche" and stored as "p1.pdf" gives "Gabarit · p1.pdf".
    if (!fichier.nom.isEmpty())
        ligne += QStringLiteral(" · ") + fichier.nom_fichier;
    return ligne;
}

namespace {

QLabel *texteGris(const QString &texte, const QString &nom)
{
    QLabel *l = texteSimple(texte, 13, QFont::Normal, couleurs::texteGris);
    l->setObjectName(nom);
    return l;
}

} // namespace

QCoro::Task<bool> confirmerSuppression(QWidget *contexte, QString titre, QString texte)
{
    // A named local, so that the question stays alive in the coroutine frame until the dialog has
    // been answered.
    const Question question{.titre = std::move(titre),
                            .texte = std::move(texte),
                            .confirmation = QStringLiteral("Supprimer"),
                            .nom = QStringLiteral("dialogueSuppression")};
    co_return co_await confirmer(contexte, question);
}

QCoro::Task<> ouvrirFichierBanque(QWidget *contexte, Services services, FichierVehicule fichier)
{
    QPointer<QWidget> vue(contexte);
    try {
        const QByteArray octets = co_await services.orvane->fichier(fichier.url);
        // Le nom vient du serveur : seule son extension, revue ici, permet de l'ouvrir.
        const bool ouvert = co_await ouvrirFichierParmi(*services.lanceur, octets, fichier.nom_fichier,
                                                        extensionsFichiersBanque());
        // Sharing is the fallback when nothing opened the file, and it is skipped if the widget
        // that asked has gone.
        if (ouvert || !vue)
            co_return;
        afficherMessage(vue, QStringLiteral("Aucune application pour ouvrir ") + fichier.nom_fichier
                                 + QStringLiteral(" : il est partagé."));
        // Reuses the bytes already read, so there is no second download; the name is cleaned
        // before it is used for sharing.
        co_await partagerFichier(*services.lanceur, octets, nomFichierNettoye(fichier.nom_fichier));
    } catch (...) {
        if (vue)
            afficherErreur(vue, std::current_exception());
    }
}

// ---------------------------------------------------------------------------
// Ligne d'un document

LigneFichier::LigneFichier(FichierVehicule fichier, std::function<void()> ouvrir, std::function<void()> gerer,
                           QWidget *parent)
    : QWidget(parent), _fichier(std::move(fichier)), _ouvrir(std::move(ouvrir)),
      _icone(_fichier.type == u"gabarit" ? QStringLiteral("architecture") : QStringLiteral("description"))
{
    setObjectName(QStringLiteral("ligneFichier"));
    setCursor(Qt::PointingHandCursor);
    // Without a focus policy the row could not be reached with Tab, and keyPressEvent would
    // receive neither Enter nor Space.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(nomAfficheFichier(_fichier));
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 6, 0, 6);
    ligne->setSpacing(12);
    auto *icone = new QLabel;
    icone->setObjectName(QStringLiteral("icone"));
    icone->setPixmap(iconeOrvane(_icone, couleurs::primaire).pixmap(24, 24));
    ligne->addWidget(icone, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    _titre = texteSimple(nomAfficheFichier(_fichier), 15, QFont::Medium, couleurs::texteFonce);
    _titre->setObjectName(QStringLiteral("titre"));
    textes->addWidget(_titre);
    _sousLigne = texteGris(sousLigneFichier(_fichier), QStringLiteral("sousLigne"));
    textes->addWidget(_sousLigne);
    ligne->addLayout(textes, 1);
    // An empty callback means the user may not manage the file, and the row then has no button.
    // When present, the button handles its own clicks, so using it does not also open the file.
    if (gerer) {
        _gerer = boutonIcone(QStringLiteral("more_vert"), couleurs::texteGris, QStringLiteral("Renommer ou supprimer"));
        _gerer->setObjectName(QStringLiteral("gerer"));
        connect(_gerer, &QToolButton::clicked, this, [g = std::move(gerer)] { g(); });
        ligne->addWidget(_gerer, 0, Qt::AlignVCenter);
    }
}

void LigneFichier::mouseReleaseEvent(QMouseEvent *event)
{
    // Acting on release lets the user cancel: Qt keeps sending events to the pressed widget, and a
    // release outside the row opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _ouvrir) {
        event->accept();
        _ouvrir();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LigneFichier::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && _ouvrir) {
        _ouvrir();
        return;
    }
    // Other keys go to the base class, which ignores them so that they can reach the parent
    // widgets.
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Vignette d'une photo

VignetteFichier::VignetteFichier(Orvane &orvane, FichierVehicule fichier, std::function<void()> ouvrir,
                                 std::function<void()> gerer, QWidget *parent)
    : QWidget(parent), _fichier(std::move(fichier)), _ouvrir(std::move(ouvrir)), _gerer(std::move(gerer)),
      _image(new ImageProtegee(orvane, _fichier.url, ImageProtegee::Ajustement::couvrir, nomAfficheFichier(_fichier),
                               this)),
      _appui(new QTimer(this))
{
    setObjectName(QStringLiteral("vignetteFichier"));
    setFixedSize(cote, cote);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(nomAfficheFichier(_fichier));
    _image->setGeometry(0, 0, cote, cote);
    // Les clics vont à la vignette, pas à l'image.
    _image->setAttribute(Qt::WA_TransparentForMouseEvents);
    _appui->setSingleShot(true);
    _appui->setInterval(dureeAppuiLong);
    // Fires while the button is still held down. _long is set before the callback so that the
    // release which follows cannot be taken for a short press.
    connect(_appui, &QTimer::timeout, this, [this] {
        _long = true;
        if (_gerer)
            _gerer();
    });
}

void VignetteFichier::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Cleared at each press, otherwise one long press would block the short ones after it.
        _long = false;
        _appui->start();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VignetteFichier::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Read before stop(), which makes isActive() false. A timer still running means the press
        // was short; one that has expired has already called _gerer.
        const bool enCours = _appui->isActive();
        _appui->stop();
        event->accept();
        // Un appui long a déjà servi ; un appui court ouvre la photo.
        if (enCours && !_long && rect().contains(event->position().toPoint()) && _ouvrir)
            _ouvrir();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void VignetteFichier::keyPressEvent(QKeyEvent *event)
{
    // The keyboard has no long press here: these keys open the photo at once, without the timer.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && _ouvrir) {
        _ouvrir();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Section

SectionFichiersBanque::SectionFichiersBanque(Services services, Parametres parametres,
                                             OperationsFichiersBanque operations, QWidget *parent, int)
    : QWidget(parent), _services(services), _titreSelecteur(std::move(parametres.titreSelecteur)),
      _operations(std::move(operations))
{
    setObjectName(QStringLiteral("sectionFichiersBanque"));
    _vide = texteGris(QStringLiteral("Aucun gabarit ni photo."), QStringLiteral("aucunFichier"));
    _documents = new QWidget;
    _documents->setObjectName(QStringLiteral("documents"));
    _colonneDocuments = new QVBoxLayout(_documents);
    _colonneDocuments->setContentsMargins(0, 0, 0, 0);
    _colonneDocuments->setSpacing(0);
    _mur = new QWidget;
    _mur->setObjectName(QStringLiteral("murPhotos"));
    // Built with _mur as parent, the flow layout installs itself on that widget; the tiles are
    // then created as children of _mur.
    _flux = new DispositionFlux(_mur, 8, 8);
    _flux->setContentsMargins(0, 0, 0, 0);
    _aide = texteGris(QStringLiteral("Appui long sur une photo : la renommer ou la supprimer."), QStringLiteral("aide"));
    _ajouter = boutonContour(QStringLiteral("Ajouter un gabarit ou une photo"));
    _ajouter->setObjectName(QStringLiteral("ajouterFichier"));
    _ajouter->setIcon(iconeOrvane(QStringLiteral("upload"), couleurs::primaire));
    _ajouter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_ajouter, &QPushButton::clicked, this, [this] { choisirFichier(); });
    _progression = new QProgressBar;
    _progression->setObjectName(QStringLiteral("progression"));
    // An empty range makes the bar run without a percentage, as no progress figure is available
    // during the upload.
    _progression->setRange(0, 0);
    _progression->setTextVisible(false);
    _progression->setFixedHeight(4);

    auto *section = new Section(QStringLiteral("gabarits et photos"),
                                {_vide, _documents, _mur, _aide, _ajouter, _progression});
    _colonne = new QVBoxLayout(this);
    _colonne->setContentsMargins(0, 0, 0, 0);
    _colonne->addWidget(section);

    // Must stay last: it redraws at once and touches the widgets and layouts created above.
    definir(std::move(parametres.fichiers), parametres.gerer);
}

// Replaces the list and the right to manage together. An upload in progress is not disturbed,
// because the redraw applies the current busy state again.
void SectionFichiersBanque::definir(QList<FichierVehicule> fichiers, bool gerer)
{
    _fichiers = std::move(fichiers);
    _gerer = gerer;
    _redessiner();
}

void SectionFichiersBanque::_redessiner()
{
    // Les lignes et vignettes ne tiennent aucun état : elles se refont sur la liste reçue.
    for (LigneFichier *l : std::as_const(_lignes))
        l->deleteLater();
    // deleteLater keeps the widget alive until control returns to the event loop, so a redraw set
    // off from one of its own handlers does not free it under that handler.
    for (VignetteFichier *v : std::as_const(_vignettes))
        v->deleteLater();
    _lignes.clear();
    _vignettes.clear();
    // Deleting a layout item does not delete its widget, already scheduled above. Emptying the
    // layouts now keeps the old widgets from taking up room beside the new ones.
    while (QLayoutItem *element = _colonneDocuments->takeAt(0))
        delete element;
    while (QLayoutItem *element = _flux->takeAt(0))
        delete element;

    bool photos = false;
    for (const FichierVehicule &f : std::as_const(_fichiers)) {
        // The file is captured by value: a reference into _fichiers would dangle as soon as
        // definir replaced the list.
        const auto ouvre = [this, f] { this->ouvrir(f); };
        std::function<void()> gere;
        // Left empty without the right to manage: the row then shows no button and a long press on
        // a tile does nothing.
        if (_gerer)
            gere = [this, f] { gererFichier(f); };
        if (f.est_image) {
            photos = true;
            auto *v = new VignetteFichier(*_services.orvane, f, ouvre, gere, _mur);
            _flux->addWidget(v);
            // A new child widget counts as hidden until shown, and DispositionFlux skips hidden
            // items, so the tile would have no place without this.
            v->show();
            _vignettes.append(v);
        } else {
            auto *l = new LigneFichier(f, ouvre, gere, _documents);
            _colonneDocuments->addWidget(l);
            l->show();
            _lignes.append(l);
        }
    }
    _vide->setVisible(_fichiers.isEmpty());
    _documents->setVisible(!_lignes.isEmpty());
    _mur->setVisible(photos);
    // The hint describes a long press on a photo, so it needs both a photo to press and the right
    // to manage it.
    _aide->setVisible(photos && _gerer);
    _ajouter->setVisible(_gerer);
    // Run again with the unchanged flag, so that a redraw in the middle of an upload keeps the
    // button disabled and the bar visible.
    _definirOccupe(_occupe);
}

void SectionFichiersBanque::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _ajouter->setEnabled(!occupe);
    _progression->setVisible(occupe);
}

void SectionFichiersBanque::choisirFichier()
{
    // Repeats what the button's state already enforces, because this method can also be called
    // directly.
    if (_occupe || !_gerer)
        return;
    _fichier(this);
}

QCoro::Task<> SectionFichiersBanque::_fichier(QPointer<SectionFichiersBanque> section)
{
    // Lu en entier dans la garde d'erreurs : un fichier illisible ou trop gros se dit ici.
    std::optional<plateforme::FichierChoisi> choisi;
    try {
        // A missing selector is turned into an exception so that it reaches the user through the
        // same catch as a failed read.
        if (!section->_services.selecteurs)
            throw plateforme::ErreurSelecteur(QStringLiteral("sélecteur absent"));
        // No extension list is passed here; typeEnvoiFichier checks the name once the choice is
        // made. Going over the size limit is reported by its own exception, which gets a clearer
        // message below.
        choisi = co_await section->_services.selecteurs->choisirFichierLimite(
            section->window(), section->_titreSelecteur, {}, tailleMaxFichierBanque);
    } catch (const plateforme::ErreurTropVolumineux &) {
        if (section)
            afficherMessage(section, QStringLiteral("Fichier trop volumineux."), true);
        co_return;
    } catch (...) {
        if (section)
            afficherErreur(section, std::current_exception());
        co_return;
    }
    // Nothing chosen ends quietly, as does a section destroyed while the selector was open.
    if (!section || !choisi)
        co_return;
    const std::optional<QString> type = typeEnvoiFichier(choisi->nom);
    if (!type) {
        afficherMessage(section, texteFormatNonAccepte, true);
        co_return;
    }
    co_await _envoyer(section, std::move(choisi->octets), choisi->nom, *type);
}

QCoro::Task<> SectionFichiersBanque::_envoyer(QPointer<SectionFichiersBanque> section, QByteArray octets,
                                              QString nom, QString type)
{
    // Tested again because the busy flag is not raised while the selector is open, so another
    // upload may have started meanwhile.
    if (!section || section->_occupe)
        co_return;
    section->_definirOccupe(true);
    // Copiées : la fiche rendue va à l'hôte même si la section a disparu entre-temps.
    const OperationsFichiersBanque operations = section->_operations;
    try {
        // Gives a missing operation a defined error, shown by the catch below, before the empty
        // function is called.
        if (!operations.ajouter)
            throw std::runtime_error("envoi non offert");
        // The record stays an opaque std::any: the section never looks inside and just relays it,
        // so it depends on no particular record type.
        const std::any fiche = co_await operations.ajouter(std::move(octets), std::move(nom), type);
        // The busy flag is still up at this point, so if the host answers with definir, the redraw
        // keeps the progress bar on screen.
        if (operations.remplacer)
            operations.remplacer(fiche);
        if (section)
            afficherMessage(section, type == u"photo" ? QStringLiteral("Photo ajoutée.")
                                                      : QStringLiteral("Fichier ajouté."));
    } catch (...) {
        if (section)
            afficherErreur(section, std::current_exception());
    }
    // Follows both outcomes, because the catch swallows every exception; without it a failed
    // upload would leave the button disabled.
    if (section)
        section->_definirOccupe(false);
}

void SectionFichiersBanque::ouvrir(const FichierVehicule &fichier)
{
    // Documents go to an application outside the program, photos to a full-screen page inside it.
    if (!fichier.est_image) {
        ouvrirFichierBanque(this, _services, fichier);
        return;
    }
    Navigateur *navigateur = Navigateur::de(this);
    if (!navigateur)
        return;
    // The lambda captures nothing on purpose: the closure is a temporary destroyed at the end of
    // this statement, and captures would go with it, whereas parameters are copied into the
    // coroutine frame and survive the wait.
    [](Navigateur *nav, Services services, FichierVehicule f) -> QCoro::Task<> {
        try {
            // The builder captures the services and the file by value, so it does not rely on the
            // section or on the reference passed to ouvrir.
            PageOrvane page{.constructeur =
                                [services, f](QWidget *parent) -> QWidget * {
                                    return new PhotoPleinEcran(*services.orvane, f.url, nomAfficheFichier(f), parent);
                                },
                            .pleinEcran = true};
            co_await nav->pousser(std::move(page));
        } catch (...) {
            qCWarning(lcFichiersBanque) << "ouverture de la photo interrompue";
        }
    }(navigateur, _services, fichier);
}

void SectionFichiersBanque::gererFichier(const FichierVehicule &fichier)
{
    if (!_gerer)
        return;
    _ouvrirGestion(this, fichier);
}

QCoro::Task<> SectionFichiersBanque::_ouvrirGestion(QPointer<SectionFichiersBanque> section, FichierVehicule fichier)
{
    try {
        // Copied before the wait, so that remplacer can still receive the result if the section
        // disappears while the form is open.
        const OperationsFichiersBanque operations = section->_operations;
        ConstructeurVue constructeur = [fichier, operations](QWidget *parent) -> QWidget * {
            return new FormulaireFichier(fichier, operations, parent);
        };
        const QVariant valeur = co_await afficherFormulaire(section, std::move(constructeur));
        // _executer closes the form with a std::any inside the QVariant. A variant of another
        // type, such as the empty one, carries no record, and the host is not called.
        if (valeur.metaType() == QMetaType::fromType<std::any>() && operations.remplacer)
            operations.remplacer(valeur.value<std::any>());
    } catch (...) {
        qCWarning(lcFichiersBanque) << "gestion du fichier interrompue";
    }
}

// ---------------------------------------------------------------------------
// Formulaire d'un fichier

FormulaireFichier::FormulaireFichier(FichierVehicule fichier, OperationsFichiersBanque operations, QWidget *parent)
    : QWidget(parent), _fichier(std::move(fichier)), _operations(std::move(operations)), _type(_fichier.type),
      _nom(new QLineEdit)
{
    setObjectName(QStringLiteral("formulaireFichier"));
    _nom->setObjectName(QStringLiteral("nomAffiche"));
    // Empty when the file has no display name; the real file name is not put here, where saving
    // would turn it into one, but in the form's subtitle.
    _nom->setText(_fichier.nom);

    QList<std::pair<QString, QString>> choix;
    for (const TypeFichier &t : typesFichier())
        choix.append({t.cle, t.libelle});
    auto *puces = new BoutonsChoix<QString>(choix, {_type}, [this](const QString &type) { _choisirType(type); });
    puces->setObjectName(QStringLiteral("typesFichier"));
    _puces = puces;

    _supprimer = boutonTexte(QStringLiteral("Supprimer"));
    _supprimer->setObjectName(QStringLiteral("supprimerFichier"));
    _supprimer->setIcon(iconeOrvane(QStringLiteral("delete"), couleurs::rouge));
    // Limited to the enabled state so that the red does not hide the fact that the button is
    // disabled during an operation.
    _supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled { color: %1; }").arg(couleurs::rouge.name()));
    connect(_supprimer, &QPushButton::clicked, this, [this] { _supprimerFichier(this); });

    _formulaire = new Formulaire({
        .titre = _fichier.est_image ? QStringLiteral("photo") : QStringLiteral("fichier"),
        .sousTitre = _fichier.nom_fichier,
        .champs = {decorationChamp(_nom, QStringLiteral("Nom affiché"),
                                   {.exemple = QStringLiteral("Gabarit 1:20, profil gauche…")}),
                   _puces},
        .libelleBouton = QStringLiteral("Enregistrer"),
        .valider = [this] { _enregistrer(this); },
        .extras = {_supprimer},
    });
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    // Giving focus to the form puts the cursor straight into the name field.
    setFocusProxy(_nom);
}

void FormulaireFichier::_choisirType(const QString &type)
{
    _type = type;
    // The cast holds because the constructor always stores a BoutonsChoix<QString> in _puces.
    // Passing a single key replaces the selection, so the chips behave as an exclusive choice.
    static_cast<BoutonsChoix<QString> *>(_puces)->definirChoisis({type});
}

// Locks saving and deletion together, since _enregistrer and _supprimerFichier both refuse to
// start while the flag is up.
void FormulaireFichier::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _formulaire->definirOccupe(occupe);
    _supprimer->setEnabled(!occupe);
}

QCoro::Task<> FormulaireFichier::_enregistrer(QPointer<FormulaireFichier> formulaire)
{
    if (!formulaire || formulaire->_occupe)
        co_return;
    Corps corps;
    // A name made of spaces becomes empty, and nomAfficheFichier shows the file name for a file
    // whose display name is empty.
    corps.inserer(QStringLiteral("nom"), formulaire->_nom->text().trimmed());
    corps.inserer(QStringLiteral("type"), formulaire->_type);
    // The operation and the id are copied so that the closure does not refer to the form, which
    // may be destroyed while the request runs.
    const auto modifier = formulaire->_operations.modifier;
    const qint64 id = formulaire->_fichier.id;
    std::function<QCoro::Task<std::any>()> operation = [modifier, id, corps]() { return modifier(id, corps); };
    co_await _executer(formulaire, std::move(operation));
}

QCoro::Task<> FormulaireFichier::_supprimerFichier(QPointer<FormulaireFichier> formulaire)
{
    if (!formulaire || formulaire->_occupe)
        co_return;
    const QString titre =
        QStringLiteral("Supprimer « ") + nomAfficheFichier(formulaire->_fichier) + QStringLiteral(" » ?");
    bool oui = false;
    try {
        oui = co_await confirmerSuppression(formulaire, titre);
    } catch (...) {
        // A dialog that fails counts as a refusal: deletion needs an explicit yes.
        oui = false;
    }
    // The form was not locked while the question was shown, so its existence and its busy flag are
    // both checked again before deleting.
    if (!oui || !formulaire || formulaire->_occupe)
        co_return;
    const auto supprimer = formulaire->_operations.supprimer;
    const qint64 id = formulaire->_fichier.id;
    std::function<QCoro::Task<std::any>()> operation = [supprimer, id]() { return supprimer(id); };
    co_await _executer(formulaire, std::move(operation));
}

QCoro::Task<> FormulaireFichier::_executer(QPointer<FormulaireFichier> formulaire,
                                          std::function<QCoro::Task<std::any>()> operation)
{
    // Callers must pass a live form that is not busy; both do, having tested it with no wait in
    // between. The flag goes up before the first suspension, which keeps a second click from
    // starting another operation.
    formulaire->_definirOccupe(true);
    try {
        const std::any fiche = co_await operation();
        if (formulaire) {
            formulaire->_definirOccupe(false);
            // Wrapping the std::any itself, not its content, gives the variant the exact type that
            // _ouvrirGestion tests for.
            fermerFormulaire(formulaire, QVariant::fromValue(fiche));
        }
    } catch (...) {
        // On failure the form stays open and is unlocked, with the typed name and chosen type
        // intact for another try.
        if (formulaire) {
            formulaire->_definirOccupe(false);
            afficherErreur(formulaire, std::current_exception());
        }
    }
}
