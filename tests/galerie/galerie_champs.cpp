// Les champs partagés : la décoration d'un champ sous toutes ses options, les libellés
// obligatoires, le champ de date et ses sélecteurs, les puces de choix, le champ de nombre.

#include "galerie.h"

#include "bureau.h"
#include "widgets/champs.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace galerie {

namespace {

// Un jour d'exemple fixe : les images ne changent pas d'un jour à l'autre.
const QDateTime rendezVous(QDate(2026, 3, 12), QTime(14, 30));

// Created without a parent: the field that receives it takes it into its own layout. Without text,
// it shows the resting state of the decoration.
QLineEdit *ligne(const QString &texte = {})
{
    return new QLineEdit(texte);
}

// Donne le focus à l'éditeur, fenêtre active : le cadre prend sa bordure de focus.
void focaliser(Plateau &plateau, QWidget *editeur)
{
    // The order counts: a widget only really has the focus in the active window. The editor must
    // also be in the window already, which is why the scenes call this after poser().
    plateau.cadre()->activateWindow();
    editeur->setFocus(Qt::OtherFocusReason);
}

// Le dialogue visible de ce nom, ouvert par un champ de la fenêtre.
QDialog *dialogueOuvert(Plateau &plateau, const QString &nom)
{
    // The search covers all the descendants with this object name. A closed dialog can stay among
    // the children of the window until it is deleted, so the name is not enough and visibility
    // decides.
    for (QDialog *dialogue : plateau.cadre()->findChildren<QDialog *>(nom)) {
        if (dialogue->isVisible())
            return dialogue;
    }
    // Null when no dialog of this name is visible; the clock scene tests for it before accepting
    // the calendar.
    return nullptr;
}

// Takes the parameters by value, so that each scene can write them in place and they can then be
// moved into the field.
ChampDate *champDate(ChampDate::Parametres parametres)
{
    // The scenes only show the field, so a change has nothing to update. This replaces any
    // callback that the caller may have set.
    parametres.changement = [](std::optional<QDateTime>) {};
    return new ChampDate(std::move(parametres));
}

} // namespace

// The lambdas capture nothing and create their widgets only when a scene is run, so the list can
// be built before there is any window. Their return type is written out because a lone return
// nullptr would be deduced as std::nullptr_t, not as a widget pointer.
QList<Scene> scenesChamps()
{
    QList<Scene> scenes;

    scenes << Scene{QStringLiteral("champs-decoration"), [](Plateau &plateau) -> QWidget * {
                        // Kept in a variable because the focus can only be given once the whole
                        // sheet is in place.
                        auto *enFocus = ligne();
                        auto *inactif = decorationChamp(ligne(QStringLiteral("Boulangerie du centre")),
                                                        QStringLiteral("Client"));
                        // Disabling the decoration is enough: Qt passes the disabled state on to
                        // the children, so the editor inside turns inactive with its frame.
                        inactif->setEnabled(false);
                        auto *notes = new QPlainTextEdit;
                        // A QPlainTextEdit expands to fill the room it is offered. The fixed
                        // height keeps it at the size of a field.
                        notes->setFixedHeight(96);
                        // The options use designated initialisers, which C++ accepts only in the
                        // order in which the members are declared: aide before suffixe here,
                        // alignerEnHaut before obligatoire or exemple in the next scene. Options
                        // left out keep their default.
                        plateau.poser(planche({
                            {QStringLiteral("vide, au repos"), decorationChamp(ligne(), QStringLiteral("Nom du fournisseur"))},
                            {QStringLiteral("rempli : libellé remonté"),
                             decorationChamp(ligne(QStringLiteral("Signalétique Sahel")), QStringLiteral("Nom du fournisseur"))},
                            {QStringLiteral("focus et exemple"),
                             decorationChamp(enFocus, QStringLiteral("Téléphone"),
                                             {.exemple = QStringLiteral("71 000 000")})},
                            {QStringLiteral("suffixe et aide"),
                             decorationChamp(ligne(QStringLiteral("137")), QStringLiteral("Laize"),
                                             {.aide = QStringLiteral("La largeur utile du rouleau."),
                                              .suffixe = QStringLiteral("cm")})},
                            {QStringLiteral("obligatoire"),
                             decorationChamp(ligne(), QStringLiteral("Référence"), {.obligatoire = true})},
                            {QStringLiteral("plusieurs lignes, libellé en haut"),
                             decorationChamp(notes, QStringLiteral("Consignes de pose"), {.alignerEnHaut = true})},
                            {QStringLiteral("inactif"), inactif},
                            {QStringLiteral("LibelleObligatoire"), new LibelleObligatoire(QStringLiteral("Quantité"))},
                            {QStringLiteral("LegendeObligatoire"), new LegendeObligatoire},
                        }));
                        // Last step, since the editor now belongs to the window that gets
                        // activated.
                        focaliser(plateau, enFocus);
                        return nullptr;
                    }};

    // Les champs de plusieurs lignes au bord gauche des champs d'une ligne : libellé en haut
    // au repos, puis remonté, texte saisi aligné.
    scenes << Scene{QStringLiteral("champs-plusieurs-lignes"), [](Plateau &plateau) -> QWidget * {
                        // Same height of 96 as in the previous scene, so that the resting, filled
                        // and focused fields differ only by their state.
                        const auto zone = [](const QString &texte) {
                            auto *notes = new QPlainTextEdit(texte);
                            notes->setFixedHeight(96);
                            return notes;
                        };
                        // Left empty so that the example can appear: typed text would take its
                        // place.
                        auto *enFocus = zone(QString());
                        // The one-line field comes first and serves as the reference for the left
                        // edge. The filled report holds a line break, so the alignment can be
                        // checked on its second line too.
                        plateau.poser(planche({
                            {QStringLiteral("une ligne, remplie"),
                             decorationChamp(ligne(QStringLiteral("Vitrine rue de Marseille")), QStringLiteral("Intitulé"))},
                            {QStringLiteral("plusieurs lignes, au repos"),
                             decorationChamp(zone(QString()), QStringLiteral("Motif du retour"),
                                             {.alignerEnHaut = true, .obligatoire = true})},
                            {QStringLiteral("plusieurs lignes, remplie"),
                             decorationChamp(zone(QStringLiteral("Vitrine posée, client absent.\nRetour prévu jeudi.")),
                                             QStringLiteral("Compte rendu de pose"), {.alignerEnHaut = true})},
                            {QStringLiteral("plusieurs lignes, focus et exemple"),
                             decorationChamp(enFocus, QStringLiteral("Commentaire"),
                                             {.alignerEnHaut = true, .exemple = QStringLiteral("Ex. : le client change de matière")})},
                        }));
                        focaliser(plateau, enFocus);
                        return nullptr;
                    }};

    // The same field in five states. The inactive one repeats the value and the options of the one
    // with day and time, so the two differ only by actif and the missing cross stands out.
    scenes << Scene{QStringLiteral("champs-date"), [](Plateau &plateau) -> QWidget * {
                        // The field for the day alone reuses the date of rendezVous with the time
                        // set to midnight: 12 March 2026 at 00:00 instead of 14:30. Without
                        // avecHeure, only the day is meant to be read.
                        plateau.poser(planche({
                            {QStringLiteral("sans valeur"), champDate({.libelle = QStringLiteral("Date de livraison")})},
                            {QStringLiteral("jour"), champDate({.libelle = QStringLiteral("Date de livraison"),
                                                                .valeur = QDateTime(rendezVous.date(), QTime(0, 0))})},
                            {QStringLiteral("jour et heure"), champDate({.libelle = QStringLiteral("Rendez-vous de pose"),
                                                                         .valeur = rendezVous,
                                                                         .avecHeure = true})},
                            {QStringLiteral("inactif : pas de croix"),
                             champDate({.libelle = QStringLiteral("Rendez-vous de pose"),
                                        .valeur = rendezVous,
                                        .avecHeure = true,
                                        .actif = false})},
                            {QStringLiteral("obligatoire"), champDate({.libelle = QStringLiteral("Début du congé"),
                                                                       .obligatoire = true})},
                        }));
                        return nullptr;
                    }};

    scenes << Scene{QStringLiteral("champs-date-calendrier"),
                    [](Plateau &plateau) -> QWidget * {
                        // The value makes the calendar open on a known month, March 2026, whatever
                        // the day on which the images are made.
                        auto *champ = champDate({.libelle = QStringLiteral("Rendez-vous de pose"),
                                                 .valeur = rendezVous,
                                                 .avecHeure = true});
                        // The field has to be in the window before it opens its dialog, because
                        // dialogueOuvert() searches from the frame of the plateau.
                        plateau.poser(champ);
                        // The scene counts on this call returning while the calendar is still
                        // open: the next statement looks for the visible dialog.
                        champ->ouvrir();
                        // Au bureau, le calendrier se dessine dans la fenêtre, sur le voile.
                        return plateau.bureau() ? nullptr : dialogueOuvert(plateau, QStringLiteral("selecteurDate"));
                    },
                    {Disposition::etroite, Disposition::bureau},
                    600};

    // Goes through both pickers in turn: open the field, accept the calendar, let the clock
    // appear, then return it as the widget to photograph.
    scenes << Scene{QStringLiteral("champs-date-horloge"),
                    [](Plateau &plateau) -> QWidget * {
                        // No value here, unlike the calendar scene: there is no earlier time to
                        // take up, hence the starting time noted below.
                        auto *champ = champDate({.libelle = QStringLiteral("Rendez-vous de pose"), .avecHeure = true});
                        plateau.poser(champ);
                        champ->ouvrir();
                        // Le jour choisi, l'horloge s'ouvre sur 09:00.
                        if (QDialog *calendrier = dialogueOuvert(plateau, QStringLiteral("selecteurDate")))
                            calendrier->accept();
                        // Accepting the calendar does not guarantee that the clock is already on
                        // screen. These 30 ms let the event loop run, so that the search that
                        // follows finds it visible.
                        QTest::qWait(30);
                        // The two pickers have different object names, so the calendar just closed
                        // cannot be taken for the clock.
                        return dialogueOuvert(plateau, QStringLiteral("selecteurHeure"));
                    },
                    {Disposition::etroite}};

    scenes << Scene{QStringLiteral("champs-choix"), [](Plateau &plateau) -> QWidget * {
                        // Each pair holds the key, then the label shown. The selection is
                        // expressed in keys: vinyle and plexi select the chips Vinyle and
                        // Plexiglas. The longer labels give chips of quite unequal widths.
                        const QList<std::pair<QString, QString>> matieres{
                            {QStringLiteral("vinyle"), QStringLiteral("Vinyle")},
                            {QStringLiteral("bache"), QStringLiteral("Bâche")},
                            {QStringLiteral("dibond"), QStringLiteral("Dibond")},
                            {QStringLiteral("plexi"), QStringLiteral("Plexiglas")},
                            {QStringLiteral("microperfore"), QStringLiteral("Vinyle microperforé")},
                            {QStringLiteral("papier"), QStringLiteral("Papier dos bleu")},
                            {QStringLiteral("forex"), QStringLiteral("Forex")},
                        };
                        // Does nothing: the selection shown is the one given to the constructor,
                        // and no scene clicks on a chip.
                        const auto choisir = [](const QString &) {};
                        // Both groups share the same list, so only the selection and the last
                        // argument, false for inactive, set them apart.
                        plateau.poser(planche({
                            {QStringLiteral("actif, deux choisies"),
                             new BoutonsChoix<QString>(matieres, {QStringLiteral("vinyle"), QStringLiteral("plexi")}, choisir)},
                            {QStringLiteral("inactif, une choisie"),
                             new BoutonsChoix<QString>(matieres, {QStringLiteral("bache")}, choisir, false)},
                        }));
                        return nullptr;
                    }};

    // The fields that need a value are created first, because definirValeur() is called on the
    // object and not passed with the parameters. The empty and the required ones are built
    // directly in the sheet and keep no value.
    scenes << Scene{QStringLiteral("champs-nombre"), [](Plateau &plateau) -> QWidget * {
                        auto *montant = new ChampNombre({.libelle = QStringLiteral("Prix unitaire"),
                                                         .suffixe = QStringLiteral("DT")});
                        // A value above one thousand with a decimal part, so the image shows how
                        // the field writes both.
                        montant->definirValeur(1234.5);
                        auto *exemplaires = new ChampNombre({.libelle = QStringLiteral("Exemplaires"),
                                                             .entier = true,
                                                             .aide = QStringLiteral("Le nombre de pièces à imprimer.")});
                        // A whole number, in keeping with the entier option of this field.
                        exemplaires->definirValeur(12);
                        auto *inactif = new ChampNombre({.libelle = QStringLiteral("Surface"),
                                                         .suffixe = QStringLiteral("m²"),
                                                         .actif = false});
                        // The value is set by code, with the field already inactive: the scene
                        // shows a number that can be read but not edited.
                        inactif->definirValeur(12.75);
                        plateau.poser(planche({
                            {QStringLiteral("vide"), new ChampNombre({.libelle = QStringLiteral("Largeur"),
                                                                      .suffixe = QStringLiteral("cm")})},
                            {QStringLiteral("valeur et suffixe"), montant},
                            {QStringLiteral("entier, avec aide"), exemplaires},
                            {QStringLiteral("inactif"), inactif},
                            {QStringLiteral("obligatoire"), new ChampNombre({.libelle = QStringLiteral("Quantité"),
                                                                             .suffixe = QStringLiteral("rouleaux"),
                                                                             .obligatoire = true})},
                        }));
                        return nullptr;
                    }};

    return scenes;
}

} // namespace galerie
