// La fiche d'un magasin de la banque : ce que l'atelier sait du lieu, de son mobilier, de ses
// habillages et de ses fichiers ; modifiée, mesurée et supprimée avec le droit de gérer.

#include "ecrans/magasins.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/magasins_formulaire.h"
#include "ecrans/magasins_mobilier.h"
#include "ecrans/magasins_reprise.h"
#include "navigation.h"
#include "outils/cartes.h"
#include "outils/format.h"
#include "plateforme/lanceur.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/disposition_flux.h"
#include "widgets/en_place.h"
#include "widgets/fichiers_banque.h"
#include "widgets/liens.h"
#include "widgets/navigateur.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

using modeles::HabillageMagasin;
using modeles::Magasin;
using modeles::MobilierMagasin;

// The edit and furniture forms log their interruptions here without showing them to the user;
// deletion shows its errors on the screen instead.
Q_LOGGING_CATEGORY(lcFicheMagasin, "orvane.banques.magasin")

namespace {

QLabel *gris(const QString &texte, const QString &nom, int taille = 13)
{
    QLabel *l = texteSimple(texte, taille, QFont::Normal, couleurs::texteGris);
    l->setObjectName(nom);
    return l;
}

// Une ligne touchable : toute la ligne répond au clic, à Entrée et à l'espace.
class LigneTouchable : public QWidget
{
public:
    // An empty function gives a passive row: the cursor stays ordinary, the row takes no focus,
    // and both event handlers pass to QWidget. The sources section relies on this for lines that
    // are not links.
    LigneTouchable(std::function<void()> toucher, QWidget *parent = nullptr)
        : QWidget(parent), _toucher(std::move(toucher))
    {
        if (_toucher) {
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The position is tested at release, so pressing the row, sliding off it and letting go
        // outside triggers nothing. Other mouse buttons go to the base class.
        if (_toucher && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            event->accept();
            _toucher();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Key_Return is the main key and Key_Enter the one on the numeric keypad; both must be
        // tested. These events arrive because the constructor gave the row a focus policy.
        if (_toucher && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            _toucher();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> _toucher;
};

// Une ligne des sources : deux lignes au plus, coupée d'une ellipse ; un lien en couleur
// primaire, qui s'ouvre quand on le touche.
class LigneSource : public LigneTouchable
{
public:
    LigneSource(const QString &texte, std::function<void()> toucher)
        : LigneTouchable(std::move(toucher)), _texte(texte), _lien(static_cast<bool>(toucher))
    {
        setObjectName(QStringLiteral("ligneSource"));
        // The text is painted by hand, so no child label exposes it to assistive tools. The name
        // carries the whole text, even when the drawing is cut.
        setAccessibleName(texte);
        setFont(policePixels(14));
        // The fixed vertical policy holds the row to the height computed from its number of lines;
        // the page cannot stretch it.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QString texte() const { return _texte; }
    bool lien() const { return _lien; }
    // Les lignes dessinées à cette largeur, la seconde coupée s'il le faut.
    QStringList lignes(int largeur) const
    {
        // Line breaks are computed afresh on each call with the widget's font, so measuring and
        // painting agree as long as both use the same width.
        QTextLayout disposition(_texte, font());
        disposition.beginLayout();
        QStringList resultat;
        while (resultat.size() < 2) {
            QTextLine ligne = disposition.createLine();
            if (!ligne.isValid())
                break;
            // The width must be set before the start and length of the line are read: it decides
            // how much text the line holds.
            ligne.setLineWidth(largeur);
            if (resultat.size() == 1) {
                // The second line takes all the remaining text, not just its own share, so that
                // the ellipsis appears when something is left over. A text that would fill three
                // lines gives its first line whole, then the rest cut to the width.
                resultat.append(fontMetrics().elidedText(_texte.mid(ligne.textStart()), Qt::ElideRight, largeur));
                break;
            }
            // The trim removes the space on which the line was broken. A text that fits on one
            // line leaves through the invalid-line test on the next turn.
            resultat.append(_texte.mid(ligne.textStart(), ligne.textLength()).trimmed());
        }
        disposition.endLayout();
        return resultat;
    }

    QSize sizeHint() const override
    {
        // Before the row has a width, the height is worked out for 300 pixels; afterwards for the
        // real width.
        const int l = width() > 0 ? width() : 300;
        return {300, heightForWidth(l)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override
    {
        // At least one line is counted, so the row keeps a height even if no line is laid out. The
        // 4 extra pixels are the 2 above and 2 below the text: with a line spacing of 17, two
        // lines give 38.
        return fontMetrics().lineSpacing() * static_cast<int>(std::max<qsizetype>(1, lignes(largeur).size())) + 4;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setFont(font());
        peintre.setPen(_lien ? couleurs::primaire : couleurs::texteGris);
        // drawText places the baseline, not the top of the letters, hence the ascent added to the
        // 2-pixel top margin.
        int y = 2 + fontMetrics().ascent();
        for (const QString &ligne : lignes(width())) {
            peintre.drawText(0, y, ligne);
            y += fontMetrics().lineSpacing();
        }
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A new width can change the text from one line to two, or back. The layout has to be told
        // to read the size again, otherwise it could keep the old height.
        updateGeometry();
    }

private:
    QString _texte;
    bool _lien;
};

// For display only: a text such as 36.8,10.18 becomes 36.8, 10.18. The route link below uses the
// text of modeles::textePosition without the added space.
QString textePositionFiche(const modeles::Position &position)
{
    return modeles::textePosition(position).replace(u',', QStringLiteral(", "));
}

} // namespace

// ---------------------------------------------------------------------------
// Fonctions de la fiche

QString EcranMagasin::tracabilite(const Magasin &magasin)
{
    // The two halves follow different rules. A creation date is enough for the first, its author
    // being optional; the second needs both the date and the author of the change. If neither half
    // qualifies, the result is empty and the page hides the label.
    QStringList parts;
    if (magasin.cree_le) {
        QString ajout = QStringLiteral("Ajouté le ") + Format::dateCourte(*magasin.cree_le);
        if (magasin.cree_par)
            ajout += QStringLiteral(" par ") + magasin.cree_par->nom;
        parts.append(ajout);
    }
    if (magasin.modifie_le && magasin.modifie_par)
        parts.append(QStringLiteral("modifié le ") + Format::dateCourte(*magasin.modifie_le) + QStringLiteral(" par ")
                     + magasin.modifie_par->nom);
    return parts.join(QStringLiteral(" · "));
}

QString EcranMagasin::sousLigne(const Magasin &magasin)
{
    // The first part is the client if there is one, else the format label received, else the one
    // libelleFormat finds from the key. A store with client Alpha and no name gives « agence de
    // Alpha (client) · mobilier commun à toute l’enseigne ».
    QStringList parts;
    if (!magasin.client_nom.isEmpty())
        parts.append(QStringLiteral("agence de ") + magasin.client_nom + QStringLiteral(" (client)"));
    else if (!magasin.format_libelle.isEmpty())
        parts.append(magasin.format_libelle);
    else
        parts.append(libelleFormat(magasin.format));
    if (magasin.texte(QStringLiteral("nom")).isEmpty())
        parts.append(QStringLiteral("mobilier commun à toute l’enseigne"));
    // Qt treats a null string and an empty one as equal, so this drops both and leaves no stray
    // separator, for instance when the store has no format at all.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

QStringList EcranMagasin::typesMontres(const Magasin &magasin)
{
    // The result joins the types offered for this store and those it already has pieces of, in the
    // order of typesMobilier(). A piece whose type is no longer offered thus stays visible. A type
    // absent from typesMobilier() gets no section.
    const QStringList offerts = typesDuMagasin(magasin);
    QStringList types;
    for (const TypeMobilier &t : typesMobilier()) {
        const bool present = std::any_of(magasin.mobilier.begin(), magasin.mobilier.end(),
                                         [&t](const MobilierMagasin &m) { return m.type == t.cle; });
        if (offerts.contains(t.cle) || present)
            types.append(t.cle);
    }
    return types;
}

std::optional<QUrl> EcranMagasin::lienSource(const QString &ligne)
{
    const QString texte = ligne.trimmed();
    // Strict mode rejects a text that needs correcting, where the tolerant mode would encode the
    // spaces. A web address followed by a remark therefore stays plain text, and so does an
    // address without a scheme.
    const QUrl lien(texte, QUrl::StrictMode);
    if (!lien.isValid() || lien.scheme().isEmpty())
        return std::nullopt;
    // Seuls les schémas que le système reçoit d'un écran ; une adresse web a son hôte.
    if (!plateforme::lienOuvrable(lien))
        return std::nullopt;
    const QString schema = lien.scheme().toLower();
    if ((schema == u"http" || schema == u"https") && lien.host().isEmpty())
        return std::nullopt;
    return lien;
}

// ---------------------------------------------------------------------------
// Écran

EcranMagasin::EcranMagasin(Services services, qint64 id, QWidget *parent)
    : QWidget(parent), _services(services), _id(id)
{
    setObjectName(QStringLiteral("ecranMagasin"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    // A refresh asked for while a load is running is ignored, so clicks do not pile up requests.
    auto *actualiser = actionActualiser(this, FondEnTete::clair, [this] {
        if (_chargeur && !_chargeur->chargement())
            _chargeur->recharger();
    });
    colonne->addWidget(new BarreDetail(QStringLiteral("magasin"), std::nullopt, QList<QWidget *>{actualiser}));
    // The loader ties the two halves of the screen together: _charger reads the store, then
    // _construire shows it. Stores passed to remplacer go through the same loader, so there is one
    // current store, which magasin() returns.
    auto *chargeur = new Chargeur<Magasin>(
        [this] { return _charger(); },
        [this](QWidget *parent, const Magasin &magasin, ChargeurEtat::Rechargement) {
            return _construire(parent, magasin);
        });
    _chargeur = chargeur;
    colonne->addWidget(chargeur, 1);
}

ChargeurEtat *EcranMagasin::chargeur() const
{
    return _chargeur;
}

std::optional<Magasin> EcranMagasin::magasin() const
{
    // The cast is valid because the constructor puts nothing but a Chargeur<Magasin> in _chargeur.
    // Changing the loader's type there means changing it here and in remplacer too.
    if (auto *c = static_cast<Chargeur<Magasin> *>(_chargeur.data()))
        return c->donnees();
    return std::nullopt;
}

bool EcranMagasin::_peutGerer() const
{
    // Read again at each display and at the start of each action: a page drawn with the right does
    // not let an action through once the right is gone. Without a session or a known user the
    // answer is no.
    return _services.session && _services.session->moi()
           && _services.session->moi()->peut(QStringLiteral("gerer_magasins"));
}

QCoro::Task<Magasin> EcranMagasin::_charger()
{
    // The screen may be closed during the read. What the request needs is copied before the wait,
    // and the screen is touched afterwards only through this guarded pointer.
    QPointer<EcranMagasin> ecran(this);
    Orvane *orvane = _services.orvane;
    const qint64 id = _id;
    // The counter is noted before the request leaves. If it is 3 here and a form returns a changed
    // store meanwhile, it becomes 4, and the difference tells that the answer may already be out
    // of date.
    const quint64 remplacements = _remplacements;
    Magasin magasin = co_await orvane->magasin(id);
    // Un changement rendu pendant la lecture est plus récent que cette réponse : il reste montré.
    if (ecran && ecran->_remplacements != remplacements) {
        if (const std::optional<Magasin> montre = ecran->magasin())
            co_return *montre;
    }
    co_return magasin;
}

void EcranMagasin::remplacer(const Magasin &magasin)
{
    auto *c = static_cast<Chargeur<Magasin> *>(_chargeur.data());
    if (!c)
        return;
    // Each replacement must be counted, otherwise a read already under way would put the older
    // store back on the page. Changes should therefore go through this method, not straight to the
    // loader.
    ++_remplacements;
    c->remplacer(magasin);
}

// Runs for each store to show. The first pass creates the scroll area, its column, the files
// section and the deletion bar; later passes keep them and rebuild the other blocks. It returns
// the same view as long as that view lives.
QWidget *EcranMagasin::_construire(QWidget *parent, const Magasin &magasin)
{
    const bool gerer = _peutGerer();
    // The view also stands for _fichiers and _supprimer, which are plain pointers: they are
    // created with it and must not be used without it. If the view has been destroyed, everything
    // is created again.
    if (!_vue) {
        auto *defilement = new QScrollArea(parent);
        defilement->setObjectName(QStringLiteral("contenuMagasin"));
        defilement->setWidgetResizable(true);
        defilement->setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("pageMagasin"));
        // The outer layout holds the column and a stretch that keeps a short page at the top. The
        // blocks go into the inner column, so replacing them does not disturb the stretch.
        auto *exterieur = new QVBoxLayout(page);
        exterieur->setContentsMargins(0, 12, 0, 32);
        auto *colonne = new QVBoxLayout;
        colonne->setSpacing(12);
        exterieur->addLayout(colonne);
        exterieur->addStretch(1);
        defilement->setWidget(page);
        _vue = defilement;
        _colonne = colonne;

        // La section des fichiers et le bouton de suppression tiennent un envoi ou une
        // suppression en cours : ils restent d'un affichage à l'autre.
        Orvane *orvane = _services.orvane;
        // The three requests capture the API object and identifiers rather than the screen, so
        // they do not depend on it staying open. Only the return of the changed store needs the
        // screen, and it checks that it still exists.
        QPointer<EcranMagasin> ecran(this);
        OperationsFichiers<Magasin> operations{
            .ajouter = [orvane, id = _id](QByteArray octets, QString nom, QString type) {
                return orvane->ajouterFichierMagasin(id, std::move(octets), std::move(nom), std::move(type));
            },
            .modifier = [orvane](qint64 fichier, Corps corps) {
                return orvane->modifierFichierMagasin(fichier, std::move(corps));
            },
            .supprimer = [orvane](qint64 fichier) { return orvane->supprimerFichierMagasin(fichier); },
            .remplacer =
                [ecran](const Magasin &m) {
                    if (ecran)
                        ecran->remplacer(m);
                },
        };
        _fichiers = new SectionFichiersBanque(
            _services,
            {.fichiers = magasin.fichiers, .gerer = gerer,
             .titreSelecteur = QStringLiteral("Photo, gabarit ou document du magasin")},
            std::move(operations));
        _supprimer = boutonTexte(QStringLiteral("Supprimer ce magasin"));
        _supprimer->setObjectName(QStringLiteral("supprimerMagasin"));
        _supprimer->setIcon(iconeOrvane(QStringLiteral("delete"), couleurs::rouge));
        _supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled { color: %1; }").arg(couleurs::rouge.name()));
        // Connected in the first pass only, since the button is kept. Moved to the part that runs
        // at each display, this would add a connection each time and one click would call
        // supprimer() several times.
        connect(_supprimer, &QPushButton::clicked, this, [this] { supprimer(); });
        _bas = new QWidget;
        _bas->setObjectName(QStringLiteral("basMagasin"));
        auto *ligne = new QHBoxLayout(_bas);
        ligne->setContentsMargins(16, 0, 16, 0);
        ligne->addWidget(_supprimer);
        ligne->addStretch(1);
    } else {
        // The right is passed along with the files, because it may have changed since the section
        // was created.
        _fichiers->definir(magasin.fichiers, gerer);
    }

    // Les autres blocs ne tiennent aucun état : ils se refont sur le magasin reçu.
    QList<QWidget *> vues;
    QPointer<EcranMagasin> ecran(this);

    // En-tête
    {
        QList<QWidget *> enfants;
        QLabel *titre = texteSimple(magasin.titre(), 22, QFont::Medium, couleurs::texteFonce);
        titre->setObjectName(QStringLiteral("titreMagasin"));
        enfants.append(titre);
        enfants.append(gris(sousLigne(magasin), QStringLiteral("sousLigne"), 14));
        // The zone only completes the governorate: without a governorate, neither is shown.
        if (!magasin.gouvernorat().isEmpty()) {
            QString valeur = magasin.gouvernorat();
            if (!magasin.zone.isEmpty())
                valeur += QStringLiteral(" · zone ") + magasin.zone;
            enfants.append(new LigneValeur(QStringLiteral("Gouvernorat"), valeur));
        }
        if (magasin.position)
            enfants.append(new LigneValeur(QStringLiteral("Position GPS"), textePositionFiche(*magasin.position)));
        if (!magasin.contact().isEmpty())
            enfants.append(new LigneValeur(QStringLiteral("Contact sur place"), magasin.contact()));
        // A store without a name stands for the whole chain and has no place of its own, so it
        // gets no map buttons.
        if (!magasin.texte(QStringLiteral("nom")).isEmpty()) {
            auto *liens = new QWidget;
            liens->setObjectName(QStringLiteral("liensCarte"));
            auto *flux = new DispositionFlux(liens, 8, 8);
            flux->setContentsMargins(0, 0, 0, 0);
            // This decides the wording only, “open” for a known place and “search” otherwise. The
            // address itself comes from magasin.lien() at the click.
            const bool situe = !magasin.lienMaps().trimmed().isEmpty() || magasin.position;
            QPushButton *carte = boutonContour(situe ? QStringLiteral("Ouvrir dans Google Maps")
                                                     : QStringLiteral("Chercher dans Google Maps"));
            carte->setObjectName(QStringLiteral("carte"));
            carte->setIcon(iconeOrvane(QStringLiteral("map"), couleurs::primaire));
            // The click works on a copy of the store. The button is rebuilt with each store shown,
            // so the copy matches what the page displays.
            connect(carte, &QPushButton::clicked, this, [this, magasin] {
                // Le lien se lit au clic : un lien enregistré illisible ne doit rien casser.
                QUrl lien;
                try {
                    lien = magasin.lien();
                } catch (...) {
                    afficherMessage(this, texteLienInvalide, true);
                    return;
                }
                ouvrirLienCarte(this, *_services.lanceur, lien);
            });
            flux->addWidget(carte);
            if (magasin.position) {
                QPushButton *route = boutonContour(QStringLiteral("Itinéraire"));
                route->setObjectName(QStringLiteral("itineraire"));
                route->setIcon(iconeOrvane(QStringLiteral("directions"), couleurs::primaire));
                // Unlike the map link, the route is computed now: it depends on the position
                // alone, which has just been tested.
                const QUrl lien = itineraireVers(modeles::textePosition(*magasin.position));
                connect(route, &QPushButton::clicked, this,
                        [this, lien] { ouvrirLienCarte(this, *_services.lanceur, lien); });
                flux->addWidget(route);
            }
            enfants.append(liens);
        }
        if (gerer) {
            auto *rangee = new QWidget;
            auto *ligne = new QHBoxLayout(rangee);
            ligne->setContentsMargins(0, 0, 0, 0);
            QPushButton *modifier = boutonContour(QStringLiteral("Modifier la fiche"));
            modifier->setObjectName(QStringLiteral("modifierFiche"));
            modifier->setIcon(iconeOrvane(QStringLiteral("edit"), couleurs::primaire));
            connect(modifier, &QPushButton::clicked, this, [this] { this->modifier(); });
            ligne->addWidget(modifier);
            ligne->addStretch(1);
            enfants.append(rangee);
        }
        auto *entete = new Section(std::nullopt, enfants, 8);
        entete->setObjectName(QStringLiteral("enTeteMagasin"));
        vues.append(entete);
    }

    // Mobilier, type par type
    for (const QString &type : typesMontres(magasin)) {
        // One pass over the furniture per type; the pieces keep the order in which the store lists
        // them.
        QList<MobilierMagasin> pieces;
        for (const MobilierMagasin &m : magasin.mobilier) {
            if (m.type == type)
                pieces.append(m);
        }
        // Without the right to manage, both functions stay empty and the section receives no
        // action.
        std::function<void()> ajouter;
        std::function<void(const MobilierMagasin &)> ouvrir;
        if (gerer) {
            // A type without a piece asks for a new piece; below, a piece without a type opens an
            // existing one.
            ajouter = [ecran, type] {
                if (ecran)
                    ecran->mobilier(std::nullopt, type);
            };
            ouvrir = [ecran](const MobilierMagasin &m) {
                if (ecran)
                    ecran->mobilier(m, std::nullopt);
            };
        }
        vues.append(new SectionMobilier(type, pieces, std::move(ajouter), std::move(ouvrir)));
    }

    // Habillages
    if (!magasin.texte(QStringLiteral("nom")).isEmpty() || !magasin.habillages.isEmpty()) {
        // The section appears for a named store even with no fitting, to explain how to link one.
        // A chain sheet shows it only if it has some.
        QList<QWidget *> enfants;
        if (magasin.habillages.isEmpty())
            enfants.append(gris(QStringLiteral("Aucun habillage relié : choisissez ce magasin pour un point de vente "
                                               "d’habillage PDV."),
                                QStringLiteral("aucunHabillage")));
        bool premier = true;
        for (const HabillageMagasin &h : magasin.habillages) {
            if (!premier)
                enfants.append(separateur());
            premier = false;
            // The identifier is copied because the click comes long after this loop, when the
            // reference h no longer exists.
            const qint64 travail = h.id;
            Services services = _services;
            auto *ligne = new LigneTouchable([ecran, services, travail] {
                if (ecran)
                    ouvrirTravail(ecran, services, travail);
            });
            ligne->setObjectName(QStringLiteral("ligneHabillage"));
            ligne->setAccessibleName(h.titre);
            auto *rangee = new QHBoxLayout(ligne);
            rangee->setContentsMargins(0, 6, 0, 6);
            auto *textes = new QVBoxLayout;
            textes->setSpacing(2);
            QLabel *titre = texteSimple(h.titre, 15, QFont::Medium, couleurs::texteFonce);
            titre->setObjectName(QStringLiteral("titre"));
            textes->addWidget(titre);
            QStringList parts{h.client, h.reference};
            if (!h.statut.isEmpty())
                parts.append(h.statut.toLower());
            if (h.date)
                parts.append(Format::dateCourte(*h.date));
            // Client, reference or status may be empty; removing them here avoids two separators
            // in a row.
            parts.removeAll(QString());
            textes->addWidget(gris(parts.join(QStringLiteral(" · ")), QStringLiteral("sousLigne")));
            rangee->addLayout(textes, 1);
            auto *chevron = new QLabel;
            chevron->setPixmap(iconeOrvane(QStringLiteral("chevron_right"), couleurs::texteGris).pixmap(20, 20));
            rangee->addWidget(chevron);
            enfants.append(ligne);
        }
        auto *habillages = new Section(QStringLiteral("habillages · ") + QString::number(magasin.habillages.size()),
                                       enfants, 6);
        habillages->setObjectName(QStringLiteral("sectionHabillages"));
        vues.append(habillages);
    }

    // The same instance goes back into the list at each display, which is what preserves an upload
    // in progress.
    vues.append(_fichiers);

    if (!magasin.remarques().isEmpty()) {
        QLabel *texte = texteSimple(magasin.remarques(), 15, QFont::Normal, couleurs::texteFonce);
        texte->setObjectName(QStringLiteral("remarques"));
        auto *remarques = new Section(QStringLiteral("remarques"), {texte});
        remarques->setObjectName(QStringLiteral("sectionRemarques"));
        vues.append(remarques);
    }

    const QStringList sources = magasin.sources();
    if (!sources.isEmpty()) {
        QList<QWidget *> enfants;
        for (const QString &ligne : sources) {
            // Stays empty when lienSource refuses the line, and the row is then neither clickable
            // nor focusable.
            std::function<void()> toucher;
            if (const std::optional<QUrl> lien = lienSource(ligne)) {
                plateforme::Lanceur *lanceur = _services.lanceur;
                const QUrl adresse = *lien;
                toucher = [lanceur, adresse] { lanceur->ouvrirLien(adresse); };
            }
            enfants.append(new LigneSource(ligne, std::move(toucher)));
        }
        auto *section = new Section(QStringLiteral("sources du relevé"), enfants, 6);
        section->setObjectName(QStringLiteral("sectionSources"));
        vues.append(section);
    }

    {
        QLabel *trace = gris(tracabilite(magasin), QStringLiteral("tracabilite"), 12);
        trace->setContentsMargins(16, 0, 16, 0);
        trace->setVisible(!trace->text().isEmpty());
        vues.append(trace);
    }

    // The button outlives the display. If a new store arrives while a deletion is being confirmed
    // or sent, the button must stay disabled.
    _supprimer->setEnabled(!_suppression);
    _bas->setVisible(gerer);
    vues.append(_bas);
    // The order in which the blocks were added to the list is their order on the page.
    placerVues(_colonne, 0, vues);
    return _vue;
}

void EcranMagasin::modifier()
{
    const std::optional<Magasin> montre = magasin();
    if (!montre || !_peutGerer())
        return;
    // The lambda captures nothing and receives everything as parameters. The coroutine keeps its
    // parameters across the waits, whereas captures would vanish with this temporary lambda at the
    // first suspension.
    [](QPointer<EcranMagasin> ecran, Magasin magasin) -> QCoro::Task<> {
        try {
            Navigateur *navigateur = Navigateur::de(ecran);
            if (!navigateur)
                co_return;
            const Services services = ecran->_services;
            // The page factory holds its own copies, so it does not depend on the screen when it
            // runs.
            PageOrvane page{[services, magasin](QWidget *parent) -> QWidget * {
                return new FormulaireMagasin(services, magasin, enseignesConnues(), parent);
            }};
            const QVariant valeur = co_await navigateur->pousser(std::move(page));
            // The screen may have gone while the form was open. Closing the form without saving
            // returns no store, and the sheet stays as it is.
            if (!ecran || !valeur.canConvert<Magasin>())
                co_return;
            ecran->remplacer(valeur.value<Magasin>());
            afficherMessage(ecran, QStringLiteral("Fiche enregistrée."));
        } catch (...) {
            // Nothing awaits this coroutine, so the exception ends here; the store shown is left
            // unchanged.
            qCWarning(lcFicheMagasin) << "modification du magasin interrompue";
        }
    }(this, *montre);
}

void EcranMagasin::mobilier(std::optional<MobilierMagasin> piece, std::optional<QString> type)
{
    const std::optional<Magasin> montre = magasin();
    if (!montre || !_peutGerer())
        return;
    [](QPointer<EcranMagasin> ecran, Magasin magasin, std::optional<MobilierMagasin> piece,
       std::optional<QString> type) -> QCoro::Task<> {
        try {
            // Read before the first wait, while the screen is certain to exist.
            const Services services = ecran->_services;
            const std::optional<Magasin> rendu =
                co_await ouvrirFormulaireMobilier(ecran, services, std::move(magasin), std::move(piece), std::move(type));
            // An empty result means there is nothing to replace. Otherwise the whole store comes
            // back, and the page is redrawn from it without a new read.
            if (ecran && rendu)
                ecran->remplacer(*rendu);
        } catch (...) {
            qCWarning(lcFicheMagasin) << "formulaire du mobilier interrompu";
        }
    }(this, *montre, std::move(piece), std::move(type));
}

void EcranMagasin::supprimer()
{
    const std::optional<Magasin> montre = magasin();
    if (!montre || _suppression || !_peutGerer())
        return;
    // Occupé dès le premier clic, question comprise : un double clic n'envoie qu'une suppression.
    _suppression = true;
    if (_supprimer)
        _supprimer->setEnabled(false);
    [](QPointer<EcranMagasin> ecran, Magasin magasin) -> QCoro::Task<> {
        // Undoes the busy state on each path that leaves the sheet open: refusal or error. It
        // captures a parameter of the coroutine by reference, which is valid as long as the
        // coroutine runs.
        const auto liberer = [&ecran] {
            if (!ecran)
                return;
            ecran->_suppression = false;
            if (ecran->_supprimer)
                ecran->_supprimer->setEnabled(true);
        };
        try {
            const bool oui = co_await confirmerSuppression(
                ecran, QStringLiteral("Supprimer « ") + magasin.titre() + QStringLiteral(" » ?"),
                QStringLiteral("Son mobilier mesuré, ses photos et ses gabarits sont supprimés avec lui."));
            // If the screen has gone, the request is not sent, even after a yes; liberer then does
            // nothing.
            if (!oui || !ecran) {
                liberer();
                co_return;
            }
            // After a success the busy state is deliberately not lifted: the button stays disabled
            // until the page closes.
            co_await ecran->_services.orvane->supprimerMagasin(magasin.id);
            if (!ecran)
                co_return;
            // The message is attached to the window, not to the sheet, which is closed just after.
            QWidget *fenetre = ecran->window();
            afficherMessage(fenetre, magasin.titre() + QStringLiteral(" retiré de la banque."));
            Navigateur::fermer(ecran);
        } catch (...) {
            // The error is shown only if the screen still exists. The button is then released so
            // that the deletion can be tried again.
            if (ecran)
                afficherErreur(ecran, std::current_exception());
            liberer();
        }
    }(this, *montre);
}
