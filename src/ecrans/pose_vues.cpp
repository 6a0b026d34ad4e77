/*
 * Builds the visible pieces of the installation screen and turns their clicks into callbacks. The
 * free functions return fresh, parentless widgets from the job's data, so the caller places and
 * owns them, while the header and the photo strips are long-lived and are brought up to date
 * through maj(). Data comes in as models and shared upload records; control goes out through
 * std::function callbacks, the link launcher or the navigator. A strip reuses its tiles from one
 * refresh to the next, keyed by photo link or by upload record, so that images and spinners are
 * not restarted. Widgets that may outlive a page reach it through a QPointer.
 */
#include "ecrans/pose_p.h"

#include "bureau.h"
#include "outils/cartes.h"
#include "outils/format.h"
#include "plateforme/lanceur.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/disposition_flux.h"
#include "widgets/image_protegee.h"
#include "widgets/liens.h"
#include "widgets/navigateur.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using modeles::ElementTravail;
using modeles::PointDeVente;
using modeles::Travail;

namespace pose {

namespace {

// Plain text is forced because QLabel otherwise guesses the format: a job title or client name
// that looks like markup would be rendered as rich text instead of being shown as typed. The label
// has no parent until a layout adopts it.
QLabel *texte(const QString &contenu, const QFont &police, const QColor &couleur)
{
    auto *libelle = new QLabel(contenu);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setFont(police);
    teinter(libelle, couleur);
    return libelle;
}

// Bouton d'icône de 44 × 44, sans cadre, à la main au survol.
QToolButton *boutonRond(const QString &icone, const QColor &couleur, const QString &annonce)
{
    QToolButton *bouton = boutonIcone(icone, couleur, annonce);
    bouton->setFixedSize(44, 44);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setAutoRaise(true);
    return bouton;
}

// Ouvre un lien de carte sans rien attendre : le refus se dit par la barre de message.
void ouvrirCarte(Services services, QWidget *contexte, const QUrl &lien)
{
    // Without a launcher the click does nothing. The launcher is dereferenced on the next line, so
    // this test has to stay in front of it.
    if (services.lanceur)
        ouvrirLienCarte(contexte, *services.lanceur, lien);
}

} // namespace

// ---------------------------------------------------------------------------
// En-tête

EnTetePose::EnTetePose(std::function<void()> retour, QToolButton *actualiser, QWidget *parent)
    : QWidget(parent), _retour(boutonRond(QStringLiteral("arrow_back"), Qt::white, QStringLiteral("Retour"))),
      _ligne(new LibelleElide(QStringLiteral("pose"))), _reference(new QLabel),
      _titre(texte(QString(), policeOrvane(26, QFont::Light), Qt::white)),
      _client(texte(QString(), policeOrvane(14), Qt::white))
{
    // The widgets created in the initialiser list have no parent yet; adding them to these layouts
    // hands them to the header. The same goes for the refresh button passed in, which must not be
    // null, since it is dereferenced here.
    setObjectName(QStringLiteral("enTetePose"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(8, 8, 16, 16);
    colonne->setSpacing(4);

    auto *haut = new QHBoxLayout;
    haut->setSpacing(4);
    haut->addWidget(_retour);
    // The callback is moved into the connection and lives as long as the button. An empty callback
    // is accepted and makes the button inert.
    connect(_retour, &QToolButton::clicked, this, [retour = std::move(retour)] {
        if (retour)
            retour();
    });
    _ligne->setFont(policeOrvane(14, QFont::Medium));
    _ligne->definirCouleur(Qt::white);
    // The stretch of 1 gives this line all the spare width, which pushes the reference and the
    // refresh button to the right edge.
    haut->addWidget(_ligne, 1);
    _reference->setTextFormat(Qt::PlainText);
    _reference->setFont(policeOrvane(14, QFont::Medium));
    teinter(_reference, Qt::white);
    haut->addWidget(_reference);
    actualiser->setAutoRaise(true);
    haut->addWidget(actualiser);
    colonne->addLayout(haut);

    auto *bas = new QVBoxLayout;
    bas->setContentsMargins(12, 0, 0, 0);
    bas->setSpacing(4);
    _titre->setObjectName(QStringLiteral("titrePose"));
    bas->addWidget(_titre);
    _client->setObjectName(QStringLiteral("clientPose"));
    bas->addWidget(_client);
    colonne->addLayout(bas);
}

// Rewrites every text from the job, so it can be called again after each reload. The moi argument
// is the id of the current user, who is left out of the list of colleagues.
void EnTetePose::maj(const Travail &travail, qint64 moi)
{
    // Without an appointment the line stays at "pose"; with one, the formatted date follows after
    // a middle dot.
    QString ligne = QStringLiteral("pose");
    if (travail.date_pose)
        ligne += QStringLiteral(" · ") + Format::rendezVous(*travail.date_pose);
    _ligne->definirTexte(ligne);
    _reference->setText(travail.reference);
    _titre->setText(travail.titre);
    QString client = travail.client.nom;
    QStringList autres;
    for (const modeles::Personne &poseur : travail.poseurs) {
        if (poseur.id != moi)
            autres.append(poseur.nom);
    }
    // With installers Ali, Sami and the current user, a client "Dupont" reads "Dupont · avec Ali,
    // Sami". When the current user is alone, just the client name remains.
    if (!autres.isEmpty())
        client += QStringLiteral(" · avec ") + autres.join(QStringLiteral(", "));
    _client->setText(client);
}

void EnTetePose::paintEvent(QPaintEvent *)
{
    // The white labels and icons of the header rely on this fill to be readable.
    QPainter peintre(this);
    peintre.fillRect(rect(), couleurs::primaire);
}

// ---------------------------------------------------------------------------
// Raccourcis et informations

QWidget *raccourcis(Services services, const Travail &travail, const std::optional<PointDeVente> &point,
                    QWidget *contexte)
{
    // The number is reduced to its digits and plus signs before the test, so a phone field holding
    // just words or spaces counts as no number. The caller must be ready for a null result when
    // there is no route either.
    const QString numero = EcranPose::numeroTelephone(travail.client.telephone);
    const std::optional<QUrl> lien = EcranPose::itinerairePose(travail, point);
    if (numero.isEmpty() && !lien)
        return nullptr;
    auto *rangee = new QWidget;
    auto *ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(16, 0, 16, 0);
    ligne->setSpacing(8);
    // The handlers below may run after the page has gone. The QPointer then reads as null, where a
    // raw pointer would dangle.
    const QPointer<QWidget> page(contexte);
    if (!numero.isEmpty()) {
        QPushButton *appeler = boutonContour(QStringLiteral("Appeler le client"));
        appeler->setObjectName(QStringLiteral("appeler"));
        appeler->setIcon(iconeOrvane(QStringLiteral("phone"), couleurs::primaire));
        appeler->setIconSize(QSize(20, 20));
        // Ignoring the width hint, together with the equal stretch given to both buttons, splits
        // the row in two halves whatever the length of the labels. A button left alone takes the
        // full row.
        appeler->setSizePolicy(QSizePolicy::Ignored, appeler->sizePolicy().verticalPolicy());
        // The URL is assembled from its parts, so the number goes in as the path and nothing in it
        // is parsed: "+33 1 23" has become "+33123" and gives "tel:+33123".
        QUrl tel;
        tel.setScheme(QStringLiteral("tel"));
        tel.setPath(numero);
        // The order of the tests matters: the launcher must exist before it is called, and the
        // error message appears when it refuses the link and the page is still there.
        QObject::connect(appeler, &QPushButton::clicked, rangee, [services, page, tel] {
            if (services.lanceur && !services.lanceur->ouvrirLien(tel) && page)
                afficherMessage(page, texteLienInvalide, true);
        });
        ligne->addWidget(appeler, 1);
    }
    if (lien) {
        QPushButton *itineraire = boutonContour(QStringLiteral("Itinéraire"));
        itineraire->setObjectName(QStringLiteral("itineraire"));
        itineraire->setIcon(iconeOrvane(QStringLiteral("directions"), couleurs::primaire));
        itineraire->setIconSize(QSize(20, 20));
        itineraire->setSizePolicy(QSizePolicy::Ignored, itineraire->sizePolicy().verticalPolicy());
        QObject::connect(itineraire, &QPushButton::clicked, rangee,
                         [services, page, url = *lien] { ouvrirCarte(services, page, url); });
        ligne->addWidget(itineraire, 1);
    }
    return rangee;
}

// Builds one row per known value and skips the empty ones, so the section varies with the job. The
// elements are passed separately from the job: the caller decides which ones concern the point
// shown.
QWidget *infos(const Travail &travail, const QList<ElementTravail> &elements, const std::optional<PointDeVente> &point)
{
    QList<QWidget *> lignes;
    const auto ajouter = [&lignes](const QString &libelle, const QString &valeur) {
        lignes.append(new LigneValeur(libelle, valeur, true));
    };
    if (point) {
        ajouter(QStringLiteral("Point de vente"), point->nom);
        if (point->magasin_detail) {
            QString magasin = point->magasin_detail->titre;
            if (!point->magasin_detail->gouvernorat.isEmpty())
                magasin += QStringLiteral(" · ") + point->magasin_detail->gouvernorat;
            ajouter(QStringLiteral("Magasin"), magasin);
        }
        if (!point->adresse.isEmpty())
            ajouter(QStringLiteral("Adresse"), point->adresse);
        if (!point->contact.isEmpty())
            ajouter(QStringLiteral("Sur place"), point->contact);
    }
    // The job's own location appears when no point of sale is given; with a point, the rows above
    // describe the place instead.
    if (!point && !travail.lieu_pose.isEmpty())
        ajouter(QStringLiteral("Lieu"), travail.lieu_pose);
    if (!travail.vehicule.isEmpty())
        ajouter(QStringLiteral("Véhicule"), travail.vehicule);
    if (!elements.isEmpty()) {
        QStringList aPoser;
        QStringList matieres;
        for (const ElementTravail &element : elements) {
            QString ligne;
            // The quantity is written from 2 upwards: 3 panels start with "3 ", while a single one
            // starts directly with its designation.
            if (element.quantite >= 2)
                ligne = QString::number(element.quantite) + u' ';
            ligne += element.designation + u' ' + Format::dimensions(element.largeur_cm, element.hauteur_cm);
            aPoser.append(ligne);
            // Materials are compared by designation and kept in order of first appearance, so
            // three elements in "Vinyle", "Dibond", "Vinyle" give "Vinyle, Dibond". An element
            // without material details adds nothing.
            if (element.matiere_detail && !matieres.contains(element.matiere_detail->designation))
                matieres.append(element.matiere_detail->designation);
        }
        ajouter(QStringLiteral("À poser"), aPoser.join(u'\n'));
        if (!matieres.isEmpty())
            ajouter(QStringLiteral("Matière"), matieres.join(QStringLiteral(", ")));
    }
    if (!travail.client.contact.isEmpty())
        ajouter(QStringLiteral("Contact"), travail.client.contact);
    auto *section = new Section(std::nullopt, lignes, 6);
    section->setObjectName(QStringLiteral("infosPose"));
    return section;
}

// ---------------------------------------------------------------------------
// Choix du point de vente

CartePoint::CartePoint(const PointDeVente &point, bool choisi, bool photographie, QWidget *parent)
    : QAbstractButton(parent), _point(point.id), _choisi(choisi), _photographie(photographie)
{
    setObjectName(QStringLiteral("cartePoint"));
    // The card is checkable so that its state is exposed like that of a toggle button. The initial
    // state is set before the toggled handler is connected, so building a card does not trigger
    // it.
    setCheckable(true);
    setChecked(choisi);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(point.nom);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _ligne = new QHBoxLayout(this);
    _ligne->setContentsMargins(14, 10, 10, 10);
    _ligne->setSpacing(8);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    QLabel *nom = texte(point.nom, policeOrvane(15, QFont::Medium), couleurs::texteFonce);
    nom->setObjectName(QStringLiteral("nom"));
    // The label lets mouse events through to the card, which is the widget that handles the click.
    nom->setAttribute(Qt::WA_TransparentForMouseEvents);
    textes->addWidget(nom);
    if (const std::optional<QString> second = EcranPose::lieu(point)) {
        QLabel *lieu = texte(*second, policeOrvane(13), couleurs::texteGris);
        lieu->setObjectName(QStringLiteral("lieu"));
        lieu->setAttribute(Qt::WA_TransparentForMouseEvents);
        textes->addWidget(lieu);
    }
    _ligne->addLayout(textes, 1);
    auto *etat = new QLabel;
    etat->setObjectName(QStringLiteral("etat"));
    etat->setPixmap(photographie ? iconeOrvane(QStringLiteral("check_circle"), couleurs::vert).pixmap(24, 24)
                                 : iconeOrvane(QStringLiteral("radio_button_unchecked"), couleurs::bordure).pixmap(24, 24));
    // The state is shown by an icon alone, so the accessible name puts it into words; a point
    // still to be photographed leaves it empty.
    etat->setAccessibleName(photographie ? QStringLiteral("photographié") : QString());
    _ligne->addWidget(etat, 0, Qt::AlignVCenter);
    // Le clic choisit le point ; l'écran dit lequel est choisi.
    connect(this, &QAbstractButton::toggled, this, [this] {
        // A click flips the checked state before clicked is emitted. This handler puts it back to
        // the value given at construction, and clicked still goes out to report the choice. The
        // comparison ends the recursion: setChecked emits toggled again, but by then both values
        // agree. Showing another choice therefore takes new cards.
        if (isChecked() != _choisi)
            setChecked(_choisi);
    });
}

// Call it at most once per card, with a non-null button: the pointer is simply replaced and an
// earlier button would stay in the row.
void CartePoint::definirItineraire(QToolButton *bouton)
{
    _itineraire = bouton;
    // The status icon is the last item of the row. With the texts at 0 and the icon at 1, the
    // count is 2 and the button goes in at index 1, between them.
    _ligne->insertWidget(_ligne->count() - 1, bouton, 0, Qt::AlignVCenter);
}

QSize CartePoint::sizeHint() const
{
    // Each dimension takes the larger of the two values: a layout asking for 300 × 48 gives 300 ×
    // 56, which keeps a card with a single line of text tall enough to press.
    return layout()->sizeHint().expandedTo(QSize(120, 56));
}

void CartePoint::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    // The border is four filled bars, one per side, lying wholly inside the card: 2 pixels when
    // chosen, 1 otherwise. The layout margins are wider than that, so the content does not move
    // when the thickness differs.
    const int trait = _choisi ? 2 : 1;
    peintre.fillRect(rect(), _choisi ? couleurs::fondClair : QColor(Qt::white));
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(_choisi ? couleurs::primaire : couleurs::regle);
    const QRect r = rect();
    peintre.drawRect(0, 0, r.width(), trait);
    peintre.drawRect(0, r.height() - trait, r.width(), trait);
    peintre.drawRect(0, 0, trait, r.height());
    peintre.drawRect(r.width() - trait, 0, trait, r.height());
}

QWidget *choixPointDeVente(Services services, const QList<PointDeVente> &points, qint64 choisi,
                           const std::function<bool(qint64)> &photographie, const std::function<void(qint64)> &choisir,
                           QWidget *contexte)
{
    // The count is made in a first pass, and photographie is called again for each card below, so
    // it should be cheap and give the same answer within one build. It is not kept after this
    // function returns.
    int faits = 0;
    for (const PointDeVente &point : points)
        faits += photographie(point.id) ? 1 : 0;
    QList<QWidget *> cartes;
    const QPointer<QWidget> page(contexte);
    for (const PointDeVente &point : points) {
        auto *carte = new CartePoint(point, point.id == choisi, photographie(point.id));
        if (const std::optional<QUrl> lien = itinerairePoint(point)) {
            QToolButton *bouton = boutonRond(QStringLiteral("directions"), couleurs::primaire,
                                              QStringLiteral("Itinéraire vers ") + point.nom);
            bouton->setObjectName(QStringLiteral("itinerairePoint"));
            QObject::connect(bouton, &QToolButton::clicked, carte,
                             [services, page, url = *lien] { ouvrirCarte(services, page, url); });
            // The route button is a child of the card but takes its own clicks, so opening the
            // route does not also choose the point.
            carte->definirItineraire(bouton);
        }
        // The callback and the id are captured by value because the click comes after the
        // arguments of this function have gone.
        QObject::connect(carte, &QAbstractButton::clicked, carte, [choisir, id = point.id] { choisir(id); });
        cartes.append(carte);
    }
    // The total is the number of points, so 2 photographed points out of 5 read "2 / 5".
    auto *section = new Section(QStringLiteral("points de vente · %1 / %2 photographiés").arg(faits).arg(points.size()),
                                cartes, 8);
    section->setObjectName(QStringLiteral("choixPoint"));
    return section;
}

// ---------------------------------------------------------------------------
// Tuiles

TuileAjout::TuileAjout(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("ajouterPhoto"));
    setFixedSize(76, 76);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Ajouter une photo"));
    setToolTip(QStringLiteral("Ajouter une photo"));
}

QList<QLineF> TuileAjout::pointilles(const QSize &taille)
{
    QList<QLineF> traits;
    const qreal l = taille.width();
    const qreal h = taille.height();
    // Dashes start every 10 pixels and are 5 long. For a width of 76 they start at 0, 10 … 70,
    // which makes 8 along the top and 8 along the bottom, the last one ending at 75. The 0.5
    // offset centres a one-pixel pen on the outermost row or column of pixels; without it the
    // stroke would straddle two.
    for (int x = 0; x < taille.width(); x += 10) {
        traits.append(QLineF(x, 0.5, x + 5, 0.5));
        traits.append(QLineF(x, h - 0.5, x + 5, h - 0.5));
    }
    for (int y = 0; y < taille.height(); y += 10) {
        traits.append(QLineF(0.5, y, 0.5, y + 5));
        traits.append(QLineF(l - 0.5, y, l - 0.5, y + 5));
    }
    return traits;
}

void TuileAjout::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), Qt::white);
    peintre.setPen(QPen(couleurs::primaire, 1));
    peintre.drawLines(pointilles(size()));
    const QIcon icone = iconeOrvane(QStringLiteral("photo_camera"), couleurs::primaire);
    icone.paint(&peintre, QRect((width() - 24) / 2, 16, 24, 24));
    peintre.setFont(policeOrvane(12));
    peintre.drawText(QRect(0, 44, width(), 18), Qt::AlignCenter, QStringLiteral("ajouter"));
}

TuileEnvoi::TuileEnvoi(EcranPose::EnvoiPartage envoi, std::function<void(EcranPose::EnvoiPartage)> reessayer,
                       QWidget *parent)
    : QWidget(parent), _envoi(std::move(envoi)), _roue(new Anneau(Qt::white, 24, 2.5, this)),
      _reessayer(new QToolButton(this))
{
    setObjectName(QStringLiteral("tuileEnvoi"));
    setFixedSize(76, 76);
    // L'aperçu se décode à 200 de large, jamais l'image entière.
    if (!_envoi->octets.isEmpty()) {
        // The constructor argument has been moved into _envoi, so the bytes are read from the
        // member. When they are empty this block is skipped and the tile keeps a null preview.
        QBuffer tampon;
        tampon.setData(_envoi->octets);
        tampon.open(QIODevice::ReadOnly);
        QImageReader lecteur(&tampon);
        lecteur.setAutoTransform(true);
        // The size comes from the image header, before any pixels are decoded, and is the stored
        // size, prior to the rotation applied by the auto-transform. A 4000 × 3000 photo is read
        // at 200 × 150. The qMax keeps one row for extremely wide images: 10000 × 20 would
        // otherwise round down to a height of 0.
        const QSize taille = lecteur.size();
        if (taille.isValid() && taille.width() > 200)
            lecteur.setScaledSize(QSize(200, qMax(1, taille.height() * 200 / taille.width())));
        _apercu = lecteur.read();
    }
    _roue->setGeometry(26, 26, 24, 24);
    _reessayer->setObjectName(QStringLiteral("reessayer"));
    _reessayer->setIcon(iconeOrvane(QStringLiteral("refresh"), Qt::white));
    _reessayer->setIconSize(QSize(28, 28));
    _reessayer->setGeometry(18, 18, 40, 40);
    _reessayer->setAutoRaise(true);
    _reessayer->setToolTip(QStringLiteral("Réessayer l’envoi"));
    _reessayer->setAccessibleName(QStringLiteral("Réessayer l’envoi"));
    _reessayer->setCursor(Qt::PointingHandCursor);
    // The tile hands back its shared record, so the receiver works on the same upload that the
    // tile displays.
    connect(_reessayer, &QToolButton::clicked, this, [this, reessayer = std::move(reessayer)] {
        if (reessayer)
            reessayer(_envoi);
    });
    maj();
}

// The upload record sends no signal: after its failure flag changes, someone must call this for
// the spinner and the retry button to swap. Exactly one of the two is visible.
void TuileEnvoi::maj()
{
    _roue->setVisible(!_envoi->echec);
    _reessayer->setVisible(_envoi->echec);
    update();
}

void TuileEnvoi::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    // The dark fill shows when there is no preview, whether the bytes are missing or could not be
    // decoded, so the white controls remain visible.
    peintre.fillRect(rect(), couleurs::texteFonce);
    if (!_apercu.isNull()) {
        // Recadrée pour remplir la tuile.
        const QSize cible = _apercu.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // The preview is enlarged until it covers the tile, then centred; the overflow is clipped
        // by the widget. A 200 × 150 preview becomes 101 × 76, placed at x = -12.
        const QRect place((width() - cible.width()) / 2, (height() - cible.height()) / 2, cible.width(), cible.height());
        peintre.setRenderHint(QPainter::SmoothPixmapTransform);
        peintre.drawImage(place, _apercu);
    }
    peintre.fillRect(rect(), QColor(0, 0, 0, qRound(0.38 * 255)));
}

TuilePhoto::TuilePhoto(Orvane &orvane, const QString &lien, QWidget *parent)
    : QAbstractButton(parent), _orvane(orvane), _lien(lien),
      _image(new ImageProtegee(orvane, lien, ImageProtegee::Ajustement::couvrir, std::nullopt, this))
{
    setObjectName(QStringLiteral("tuilePhoto"));
    setFixedSize(76, 76);
    setCursor(Qt::PointingHandCursor);
    _image->setGeometry(0, 0, 76, 76);
    // The image covers the whole tile, so it must let the mouse through for the button underneath
    // to receive the click.
    _image->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [this] {
        Navigateur *navigateur = Navigateur::de(this);
        if (!navigateur)
            return;
        // The page factory captures the service pointer, the link and the title rather than the
        // tile, since a refresh may delete the tile while the page still exists. The service
        // itself must outlive both.
        Orvane *orvane = &_orvane;
        const QString lien = _lien;
        const QString titre = _titrePage;
        navigateur->pousser(PageOrvane{[orvane, lien, titre](QWidget *parent) -> QWidget * {
                                           return new PhotoPleinEcran(*orvane, lien, titre, parent);
                                       },
                                       true});
    });
}

// Called at each refresh, even for a reused tile: its rank changes when photos before it appear or
// disappear, and the page title carries that rank.
void TuilePhoto::definir(int rang, const QString &titrePage)
{
    const QString annonce = QStringLiteral("Photo ") + QString::number(rang);
    setAccessibleName(annonce);
    _image->setAccessibleName(annonce);
    _titrePage = titrePage;
}

// ---------------------------------------------------------------------------
// Bande de photos

BandePhotos::BandePhotos(Orvane &orvane, QWidget *parent)
    : QWidget(parent), _orvane(orvane), _titre(new QLabel), _tuiles(new QWidget),
      _aucune(texte(QStringLiteral("Aucune photo."), policeOrvane(14), couleurs::texteGris))
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 4, 16, 4);
    colonne->setSpacing(8);
    _titre->setTextFormat(Qt::PlainText);
    _titre->setFont(policeTitreSection());
    teinter(_titre, couleurs::texteGris);
    colonne->addWidget(_titre);
    // The flow layout belongs to the inner widget, so the tiles must be children of _tuiles and
    // not of the strip itself.
    _flux = new DispositionFlux(_tuiles, 8, 8);
    _flux->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_tuiles);
    colonne->addWidget(_aucune);
}

// Reconciles the tiles with the new lists. Those still wanted are taken out of the old maps and
// put into new ones, so whatever remains in the old maps is stale and gets retired. The order
// shown is photos, then uploads, then the add tile. An empty ajouter callback removes the add
// tile.
void BandePhotos::maj(const QString &titre, const QList<modeles::Photo> &photos,
                      const QList<EcranPose::EnvoiPartage> &envois, std::function<void()> ajouter,
                      std::function<void(EcranPose::EnvoiPartage)> reessayer)
{
    _titreTexte = titre;
    _titre->setText(titre);
    // The callbacks are stored on the strip and looked up at the moment of the click, so kept
    // tiles use the latest ones without being reconnected.
    _rappelAjout = std::move(ajouter);
    _rappelReessai = std::move(reessayer);

    QList<QWidget *> ordre;
    QHash<QString, TuilePhoto *> parLien;
    int rang = 0;
    for (const modeles::Photo &photo : photos) {
        ++rang;
        TuilePhoto *tuile = _parLien.take(photo.url);
        if (!tuile)
            tuile = new TuilePhoto(_orvane, photo.url);
        tuile->definir(rang, titre + QStringLiteral(" · ") + QString::number(rang));
        parLien.insert(photo.url, tuile);
        ordre.append(tuile);
    }
    QHash<EcranPose::Envoi *, TuileEnvoi *> parEnvoi;
    for (const EcranPose::EnvoiPartage &envoi : envois) {
        // The record's address can serve as a key because the tile shares ownership of the record:
        // while the tile is in the map, that address cannot be reused by another upload.
        TuileEnvoi *tuile = _parEnvoi.take(envoi.get());
        if (!tuile) {
            // La bande survit aux relectures : elle passe l'envoi au rappel qu'elle tient alors.
            tuile = new TuileEnvoi(envoi, [bande = QPointer<BandePhotos>(this)](EcranPose::EnvoiPartage e) {
                if (bande && bande->_rappelReessai)
                    bande->_rappelReessai(std::move(e));
            });
        }
        // A reused tile may still show the previous state, for example the spinner of an upload
        // that has since failed.
        tuile->maj();
        parEnvoi.insert(envoi.get(), tuile);
        ordre.append(tuile);
    }
    if (_rappelAjout) {
        if (!_ajout) {
            _ajout = new TuileAjout;
            connect(_ajout, &QAbstractButton::clicked, this, [this] {
                if (_rappelAjout)
                    _rappelAjout();
            });
        }
        ordre.append(_ajout);
    } else if (_ajout) {
        // The refresh may have been started by a click on this very tile, so deletion is deferred
        // to the event loop. It leaves its parent at once, which takes it off the strip.
        _ajout->hide();
        _ajout->setParent(nullptr);
        _ajout->deleteLater();
        _ajout = nullptr;
    }
    // Les tuiles qui ne sont plus montrées partent plus tard : un clic peut encore finir.
    const auto retirer = [](QWidget *tuile) {
        tuile->hide();
        tuile->setParent(nullptr);
        tuile->deleteLater();
    };
    for (TuilePhoto *tuile : std::as_const(_parLien))
        retirer(tuile);
    for (TuileEnvoi *tuile : std::as_const(_parEnvoi))
        retirer(tuile);
    _parLien = parLien;
    _parEnvoi = parEnvoi;

    // takeAt gives up the layout item, which has to be deleted by hand; the widget it refers to is
    // left alone and is added again below. Emptying the layout entirely lets it follow the new
    // order.
    while (_flux->count() > 0)
        delete _flux->takeAt(0);
    for (QWidget *tuile : ordre) {
        if (tuile->parentWidget() != _tuiles)
            tuile->setParent(_tuiles);
        _flux->addWidget(tuile);
        // Needed for new tiles, because setParent leaves a widget hidden.
        tuile->show();
    }
    _tuiles->setVisible(!ordre.isEmpty());
    // The add tile counts as content, so the "no photo" text appears just when there are no
    // photos, no uploads and no add tile.
    _aucune->setVisible(ordre.isEmpty());
    _flux->invalidate();
    updateGeometry();
}

// Walks the layout rather than the hash, whose order is arbitrary, so the images come out as
// displayed. The cast drops upload tiles and the add tile.
QList<ImageProtegee *> BandePhotos::images() const
{
    QList<ImageProtegee *> liste;
    for (int i = 0; i < _flux->count(); ++i) {
        if (auto *tuile = qobject_cast<TuilePhoto *>(_flux->itemAt(i)->widget()))
            liste.append(tuile->image());
    }
    return liste;
}

// Same walk as images(), keeping the upload tiles in the order in which they are shown.
QList<TuileEnvoi *> BandePhotos::tuilesEnvoi() const
{
    QList<TuileEnvoi *> liste;
    for (int i = 0; i < _flux->count(); ++i) {
        if (auto *tuile = qobject_cast<TuileEnvoi *>(_flux->itemAt(i)->widget()))
            liste.append(tuile);
    }
    return liste;
}

} // namespace pose
